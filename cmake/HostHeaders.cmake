# ravo_expose_headers(<interface target> <folder>/<header>)
# Makes one folder of installed headers visible, and nothing beside it: a cross compiler must not see the
# host's C library.
function(ravo_expose_headers target header)
    cmake_path(GET header PARENT_PATH folder)
    string(TOUPPER RAVO_${folder}_INCLUDE_DIR location)
    find_path(${location} ${header} REQUIRED)

    set(exposed ${PROJECT_BINARY_DIR}/headers/${folder})
    file(MAKE_DIRECTORY ${exposed})
    file(CREATE_LINK ${${location}}/${folder} ${exposed}/${folder} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${exposed})
endfunction()
