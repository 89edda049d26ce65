# ravo_pcap_headers declares the capture library and ravo_pcap links it. They are apart so that a test can
# link a simulated segment in its place.
find_path(RAVO_PCAP_INCLUDE_DIR pcap/pcap.h REQUIRED)
find_library(RAVO_PCAP_LIBRARY pcap REQUIRED)

add_library(ravo_pcap_headers INTERFACE)
target_include_directories(ravo_pcap_headers SYSTEM INTERFACE ${RAVO_PCAP_INCLUDE_DIR})

add_library(ravo_pcap INTERFACE)
target_link_libraries(ravo_pcap INTERFACE ravo_pcap_headers ${RAVO_PCAP_LIBRARY})
