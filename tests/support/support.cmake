# A temporary installation, a recording prompt and keyboard helpers for screen tests.
add_library(kv_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/TestInstallation.cpp)
target_include_directories(kv_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kv_test_support PUBLIC kv_core kv_test_main)
