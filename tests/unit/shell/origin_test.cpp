#include "shell/core/origin.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct OriginCase {
  const char* url;
  const char* origin;  // nullptr: opaque
};

TEST(Origin, IsSchemeHostAndPortWithDefaultPortsDroppedAndBlobsUnwrapped) {
  const OriginCase cases[] = {
      {"https://App.Example/path?q#f", "https://app.example"},
      {"https://app.example:443/", "https://app.example"},
      {"https://app.example:8443/x", "https://app.example:8443"},
      {"http://127.0.0.1:47380/report.csv", "http://127.0.0.1:47380"},
      {"http://user:pass@127.0.0.1:47380/", "http://127.0.0.1:47380"},
      {"wss://app.example/socket", "wss://app.example"},
      {"blob:http://localhost:47380/3f2a-11", "http://localhost:47380"},
      {"blob:https://app.example/uuid", "https://app.example"},
      {"blob:data:text/plain,x", nullptr},
      {"blob:null/uuid", nullptr},
      {"data:text/csv,a,b", nullptr},
      {"about:blank", nullptr},
      {"file:///etc/passwd", nullptr},
      {"brivane-local://localhost/index.html", nullptr},
      {"not a url", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = origin_of(c.url);
    if (c.origin == nullptr) {
      EXPECT_FALSE(got) << c.url << " gave " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<opaque>"), c.origin) << c.url;
    }
  }
}

TEST(Origin, DownloadsAreKeptOnlyFromTheOwnOriginsPagesAndResources) {
  constexpr const char* kOwn = "http://127.0.0.1:47380";
  struct Case {
    const char* page;
    const char* resource;
    bool allowed;
  } const cases[] = {
      {"http://127.0.0.1:47380/", "http://127.0.0.1:47380/report.csv", true},
      {"http://127.0.0.1:47380/app", "blob:http://127.0.0.1:47380/0b1d", true},
      // A frame of another origin, on the application's own page.
      {"http://127.0.0.1:47380/", "http://localhost:47380/evil.desktop", false},
      {"http://127.0.0.1:47380/", "blob:http://localhost:47380/0b1d", false},
      // Made by whichever frame: nothing tells whose it is.
      {"http://127.0.0.1:47380/", "data:application/x-sh,echo", false},
      // A page of another origin in the window.
      {"http://localhost:47380/", "http://127.0.0.1:47380/report.csv", false},
      {"http://localhost:47380/", "http://localhost:47380/report.csv", false},
      // Same host, other scheme or port.
      {"https://127.0.0.1:47380/", "https://127.0.0.1:47380/r.csv", false},
      {"http://127.0.0.1:47381/", "http://127.0.0.1:47381/r.csv", false},
      {"about:blank", "http://127.0.0.1:47380/report.csv", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_allowed(c.page, c.resource, kOwn), c.allowed) << c.page << " " << c.resource;
  }
}

}  // namespace
}  // namespace shell
