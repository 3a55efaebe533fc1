/* The plainest loopback responder there is, as a yardstick for the sign-in
 * receiver: blocking accept, one receive, send the answer, close. */
#ifndef BRIVANE_BENCH_RECEIVER_BASELINE_H
#define BRIVANE_BENCH_RECEIVER_BASELINE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Serves connections on the listening socket `listen_fd`, answering each with
 * `length` bytes of `response`, until accept fails for a reason other than a
 * signal (shutting the listener down ends it). */
void receiver_baseline_serve(int listen_fd, const char* response, size_t length);

#ifdef __cplusplus
}
#endif

#endif
