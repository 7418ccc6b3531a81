# The Store's one table of tests on both back ends: SQLite on a temporary
# file and PostgreSQL 15 on a server the test starts itself
# (postgres_harness.h; Debian's postgresql-15 must be installed).
add_executable(store_test ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp)
target_link_libraries(store_test PRIVATE velsora_server_core GTest::gtest_main)
gtest_discover_tests(store_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS server TIMEOUT 300)
