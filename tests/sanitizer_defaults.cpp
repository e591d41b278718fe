// What the sanitizer build's test programs assume before the options in the environment, which add to these.
//
// The sanitizer keeps its own record of each thread's dynamic TLS by watching __tls_get_addr, and misreads
// the blocks that this C library hands out for libraries opened after start-up (libjpeg's, and those that
// libgd brings). The leak check at exit then now and then scans from a bogus address and ends with a fault of
// its own. Without the record nothing is missed: the blocks are ordinary heap blocks, reached through the
// thread's vector of them.
//
// The build hides every name, and the sanitizer's library finds this one only where the program exports it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's hook
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
