// Whether the tests are built with the address sanitizer, whose shadow
// memory and reserved address space some tests of memory cannot see past.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVOLIN_ASAN 1
#endif
