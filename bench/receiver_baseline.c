/*
 * Serves connections strictly one after another on the calling thread, so a silent client holds up
 * those behind it.
 */
#include "bench/receiver_baseline.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

void receiver_baseline_serve(int listen_fd, const char* response, size_t length) {
  char buffer[4096];
  for (;;) {
    int fd = accept(listen_fd, NULL, NULL);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    (void)recv(fd, buffer, sizeof buffer, 0);
    size_t done = 0;
    while (done < length) {
      /* MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE. */
      ssize_t sent = send(fd, response + done, length - done, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) break;
      done += (size_t)sent;
    }
    close(fd);
  }
}
