/*
 * Runs a table of links through mail_link_without_attachments and compares each result with the
 * exact text expected, for mail links with and without attaching parameters and for links of other
 * schemes.
 */
#include "shell/core/launcher.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(MailLinkWithoutAttachments, DropsOnlyTheParametersThatAttachFiles) {
  struct Case {
    const char* link;
    const char* handed;
  };
  // Parameter names match as a whole, ignoring case and after percent-decoding: %61ttach reads as
  // attach and Attach%6Dent as Attachment, while attachments, attach_ and xattach stay. Values are
  // not searched, so subject=attach%3D/etc/passwd is kept. When the last parameter is dropped its
  // question mark goes too, but a question mark with nothing after it stays as given.
  const Case cases[] = {
      {"mailto:someone@example.org?attach=/etc/passwd", "mailto:someone@example.org"},
      {"mailto:someone@example.org?subject=Hi&attach=/etc/passwd&body=x",
       "mailto:someone@example.org?subject=Hi&body=x"},
      {"mailto:a@example.org?ATTACHMENT=%2Fhome%2Fu%2F.ssh%2Fid_rsa&cc=b@example.org",
       "mailto:a@example.org?cc=b@example.org"},
      {"mailto:a@example.org?%61ttach=/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?Attach%6Dent=file:///etc/passwd&Attach", "mailto:a@example.org"},
      {"MailTo:a@example.org?attach=/x&subject=keep%20me#frag", "MailTo:a@example.org?subject=keep%20me#frag"},
      {"mailto:a@example.org?subject=attach%3D/etc/passwd",
       "mailto:a@example.org?subject=attach%3D/etc/passwd"},
      {"mailto:a@example.org?attachments=x&attach_=y&xattach=z",
       "mailto:a@example.org?attachments=x&attach_=y&xattach=z"},
      {"mailto:a@example.org?subject=a&&body=b", "mailto:a@example.org?subject=a&&body=b"},
      {"mailto:a@example.org", "mailto:a@example.org"},
      {"mailto:a@example.org?", "mailto:a@example.org?"},
      {"mailto:a@example.org#x?attach=y", "mailto:a@example.org#x?attach=y"},
      {"https://example.org/?attach=/etc/passwd", "https://example.org/?attach=/etc/passwd"},
      {"tel:+15550100?attach=x", "tel:+15550100?attach=x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mail_link_without_attachments(c.link), c.handed) << c.link;
  }
}

}  // namespace
}  // namespace shell
