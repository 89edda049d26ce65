# What every part of the product is compiled with.
function(ravo_product_options target)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_definitions(${target} PRIVATE RAVO_BUILDING_LIBRARY INTERFACE RAVO_STATIC)
    target_compile_options(${target} PRIVATE -Wconversion -Wno-sign-conversion -Wold-style-cast)
endfunction()

# ravo_add_layer(<folder> <folder below>...) makes the static library ravo_<folder> of the folder's sources.
function(ravo_add_layer folder)
    string(MAKE_C_IDENTIFIER ravo_${folder} target)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    add_library(${target} STATIC ${sources})
    ravo_product_options(${target})
    foreach(below IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER ravo_${below} below)
        target_link_libraries(${target} PUBLIC ${below})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY RAVO_LAYERS ${target})
endfunction()
