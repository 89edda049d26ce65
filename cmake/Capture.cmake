# ravo_pcap_headers declares the capture library and ravo_pcap links it. They are apart so that a test can
# link a simulated segment in its place.
add_library(ravo_pcap_headers INTERFACE)
ravo_expose_headers(ravo_pcap_headers pcap/pcap.h)

if(WIN32)
    # wpcap.dll comes with the user's capture driver; linking needs only the names of its functions.
    set(RAVO_PCAP_LIBRARY ${PROJECT_BINARY_DIR}/libwpcap-imports.a)
    set(wpcap_def ${CMAKE_CURRENT_LIST_DIR}/wpcap.def)
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${wpcap_def} --output-lib ${RAVO_PCAP_LIBRARY}
                    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${wpcap_def})
else()
    find_library(RAVO_PCAP_LIBRARY pcap REQUIRED)
endif()

add_library(ravo_pcap INTERFACE)
target_link_libraries(ravo_pcap INTERFACE ravo_pcap_headers ${RAVO_PCAP_LIBRARY})
