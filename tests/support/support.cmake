# A temporary installation, a recording prompt and keyboard helpers for screen tests.
add_library(kv_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/TestInstallation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkCatcher.cpp ${CMAKE_CURRENT_LIST_DIR}/LinkCatcher.h)
target_include_directories(kv_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kv_test_support PUBLIC kv_core kv_test_main)
# Local peers for tests that send: the SMTP-over-TLS server and the HTTP recorder of
# tests/peers, started and stopped by the tests themselves on 127.0.0.1.
add_library(kv_test_peers STATIC ${CMAKE_CURRENT_LIST_DIR}/PeerProcess.cpp ${CMAKE_CURRENT_LIST_DIR}/SmtpTestServers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestOutbox.cpp)
target_link_libraries(kv_test_peers PUBLIC kv_test_support kv_messaging)
target_compile_definitions(kv_test_peers PRIVATE KV_PEERS_DIR="${CMAKE_CURRENT_LIST_DIR}/../peers")
