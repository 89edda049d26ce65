# The shipped library: every layer whole, the real scheduling and the real capture library.
get_property(layers GLOBAL PROPERTY RAVO_LAYERS)
list(TRANSFORM layers REPLACE ".+" "$<TARGET_OBJECTS:\\0>" OUTPUT_VARIABLE objects)

add_library(RavoSWEcatEngine SHARED ${objects})
target_link_libraries(RavoSWEcatEngine PRIVATE ravo_scheduling ravo_platform ravo_pcap)
set_property(TARGET RavoSWEcatEngine PROPERTY INTERPROCEDURAL_OPTIMIZATION ${RAVO_LINK_TIME_OPTIMISATION})
target_include_directories(RavoSWEcatEngine INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
add_library(RavoSWEcatEngine::RavoSWEcatEngine ALIAS RavoSWEcatEngine)

if(WIN32)
    target_link_options(RavoSWEcatEngine PRIVATE LINKER:--output-def,${PROJECT_BINARY_DIR}/RavoSWEcatEngine.def)
    set_target_properties(RavoSWEcatEngine PROPERTIES PREFIX "")
else()
    target_link_options(RavoSWEcatEngine PRIVATE LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map)
endif()
