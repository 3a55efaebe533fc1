// Read before every portable source (brivane_portable in cmake/Portable.cmake): the
// calls and flags only Linux has become compile errors, so that building on Linux
// shows what would not build on the other systems. shell/core/platform.cpp, where
// their Linux forms live, is left out (BRIVANE_PLATFORM_SEAM); no other source may
// ask which forms the build has.
#pragma once
#pragma GCC system_header

#ifndef BRIVANE_PLATFORM_SEAM
// Their declarations first: a poisoned name may not appear in a header read later.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#if __has_include(<sys/eventfd.h>)
#include <sys/eventfd.h>
#endif
#if __has_include(<sys/epoll.h>)
#include <sys/epoll.h>
#endif

#pragma GCC poison accept4 pipe2 dup3 renameat2 RENAME_NOREPLACE RENAME_EXCHANGE
#pragma GCC poison SOCK_NONBLOCK SOCK_CLOEXEC MSG_NOSIGNAL
#pragma GCC poison eventfd eventfd_read eventfd_write EFD_CLOEXEC EFD_NONBLOCK
#pragma GCC poison epoll_create epoll_create1 epoll_ctl epoll_wait
#pragma GCC poison pthread_getattr_np pthread_setname_np
#pragma GCC poison BRIVANE_PLATFORM_LINUX
#endif
