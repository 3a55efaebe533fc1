/*
 * Runs two tables of raw HTTP requests through token_from_request, which finds the token parameter
 * in the first line, and is_whole_request, which tells whether a request has fully arrived. Each
 * row becomes a test of its own: the instantiation hands the row to the TEST_P body, which
 * compares the function's answer with the one in the row. The rows share no state, so they can run
 * alone or in any order. A new case needs only a new row.
 */
#include "src/sign_in_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace brivane {
namespace {

struct RequestCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  std::string received;
  // An empty string and nullopt are different answers: "/?token=" has a token that is empty, while
  // "/?" has none.
  std::optional<std::string> token;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RequestCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class TokenFromRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TokenFromRequestTest, FindsTheTokenOfTheFirstLine) {
  EXPECT_EQ(token_from_request(GetParam().received), GetParam().token);
}

// U+FFFD in UTF-8, which the rows expect in place of bytes that do not decode.
const std::string kReplacement = "\xEF\xBF\xBD";

// What one receive of at most 4,096 bytes delivers of a request whose first line is
// longer than that.
std::string cut_long_request() {
  // The token must be long enough for the cut to fall inside it. "GET /?token=" takes 12 bytes, so
  // 4096 - 12 = 4084 of the 5000 letters are left, with no version and no line end after them.
  const std::string full = "GET /?token=" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n";
  return full.substr(0, 4096);
}

// Several rows pin an order of steps. "a+b%2Bc" gives "a b+c", so a plus turns into a space before
// escapes are decoded; "%74oken" matches, so names are compared after decoding. The targets
// ":99999/?token=x" and "@/?token=x" expect nothing although the text is there, so a plain search
// for "token=" would fail. Literals such as "a\xFF" "b" are split because b is a hex digit and
// would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Requests, TokenFromRequestTest,
    ::testing::Values(
        RequestCase{"root_get", "GET /?token=abc HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n\r\n", "abc"},
        RequestCase{"post_any_path_other_params_first",
                    "POST /any/where?x=1&y=&token=t0k&z=2 HTTP/1.1\r\n\r\n", "t0k"},
        RequestCase{"plus_and_escaped_plus", "GET /?token=a+b%2Bc HTTP/1.1\r\n", "a b+c"},
        RequestCase{"first_token_wins_even_empty", "GET /?token=&token=second HTTP/1.1\r\n", ""},
        RequestCase{"name_without_equals_is_empty", "GET /?token&token=x HTTP/1.1\r\n", ""},
        RequestCase{"value_keeps_later_equals", "GET /?token=a=b HTTP/1.1\r\n", "a=b"},
        RequestCase{"empty_pieces_skipped", "GET /?&&token=x&& HTTP/1.1\r\n", "x"},
        RequestCase{"name_is_case_sensitive", "GET /?Token=abc HTTP/1.1\r\n", std::nullopt},
        RequestCase{"name_compared_after_decoding", "GET /?%74oken=abc HTTP/1.1\r\n", "abc"},
        RequestCase{"favicon", "GET /favicon.ico HTTP/1.1\r\n\r\n", std::nullopt},
        RequestCase{"empty_query", "GET /? HTTP/1.1\r\n", std::nullopt},
        RequestCase{"query_only_in_fragment", "GET /#?token=abc HTTP/1.1\r\n", std::nullopt},
        RequestCase{"fragment_ends_token", "GET /?token=abc#def HTTP/1.1\r\n", "abc"},
        RequestCase{"method_alone", "GET\r\n\r\n", std::nullopt},
        RequestCase{"method_alone_no_line_end", "GET", std::nullopt},
        RequestCase{"empty_request", "", std::nullopt},
        RequestCase{"empty_first_line", "\r\nGET /?token=abc HTTP/1.1\r\n", std::nullopt},
        RequestCase{"only_first_line_counts", "GET / HTTP/1.1\r\nX: /?token=no\r\n", std::nullopt},
        RequestCase{"bare_lf", "GET /?token=lf HTTP/1.1\nHost: x\n\n", "lf"},
        RequestCase{"no_line_end_at_all", "GET /?token=whole", "whole"},
        RequestCase{"cut_at_buffer_end", cut_long_request(), std::string(4096 - 12, 'a')},
        RequestCase{"runs_of_spaces_and_leading_space", "  GET   /?token=sp   HTTP/1.1\r\n", "sp"},
        RequestCase{"tab", "GET\t/?token=tab\tHTTP/1.1\r\n", "tab"},
        RequestCase{"vertical_tab_and_form_feed", "GET\x0B/?token=vt\x0CHTTP/1.1", "vt"},
        RequestCase{"no_break_space", "GET\xC2\xA0/?token=nbsp\xC2\xA0HTTP/1.1\r\n", "nbsp"},
        RequestCase{"ideographic_space", "GET\xE3\x80\x80/?token=ideo\xE3\x80\x80HTTP/1.1", "ideo"},
        RequestCase{"next_line", "GET\xC2\x85/?token=nel HTTP/1.1", "nel"},
        RequestCase{"line_separator_and_medium_space",
                    "GET\xE2\x80\xA8/?token=ls\xE2\x81\x9FHTTP/1.1", "ls"},
        RequestCase{"ogham_and_narrow_spaces", "GET\xE1\x9A\x80/?token=og\xE2\x80\xAFX", "og"},
        RequestCase{"en_quad_and_hair_space", "GET\xE2\x80\x80/?token=q\xE2\x80\x8AX", "q"},
        // U+200B and U+180E are not white space: they stay in the target.
        RequestCase{"zero_width_space_is_not_white",
                    "GET /?token=a\xE2\x80\x8B"
                    "b HTTP/1.1",
                    "a\xE2\x80\x8B"
                    "b"},
        RequestCase{"mongolian_vowel_separator_is_not_white",
                    "GET /?token=a\xE1\xA0\x8E"
                    "b HTTP/1.1",
                    "a\xE1\xA0\x8E"
                    "b"},
        RequestCase{"invalid_utf8_in_target",
                    "GET /?token=a\xFF"
                    "b HTTP/1.1\r\n",
                    "a" + kReplacement + "b"},
        RequestCase{"truncated_sequence_before_space", "GET /?token=x\xE2\x82 HTTP/1.1",
                    "x" + kReplacement},
        RequestCase{"invalid_utf8_in_method", "\xFF\xFE /?token=m HTTP/1.1", "m"},
        RequestCase{"escaped_invalid_utf8", "GET /?token=%FF%C3 HTTP/1.1",
                    kReplacement + kReplacement},
        RequestCase{"raw_non_ascii_token", "GET /?token=caf\xC3\xA9 HTTP/1.1", "caf\xC3\xA9"},
        RequestCase{"lone_percent_kept", "GET /?token=100%&x HTTP/1.1", "100%"},
        RequestCase{"apostrophe_survives", "GET /?token=it's HTTP/1.1", "it's"},
        RequestCase{"absolute_form_target", "GET http://127.0.0.1:47291/?token=abs HTTP/1.1",
                    "abs"},
        RequestCase{"target_with_bad_port", "GET :99999/?token=x HTTP/1.1", std::nullopt},
        RequestCase{"target_with_missing_host", "GET @/?token=x HTTP/1.1", std::nullopt}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

struct WholeCase {
  const char* name;
  std::string received;
  // False covers more than a request cut short: it is also expected when a body is announced or
  // when bytes follow the blank line.
  bool whole;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class IsWholeRequestTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(IsWholeRequestTest, TellsWhetherTheClientMayStillSend) {
  EXPECT_EQ(is_whole_request(GetParam().received), GetParam().whole);
}

// A true row needs a head closed by a blank line, nothing after it, and neither Content-Length nor
// Transfer-Encoding. The header's presence decides, not its value: "cOnTeNt-LeNgTh: 0" is still
// false, and so is a request whose two body bytes have already come. Names must match in full
// apart from case, so Content-Lengths and X-Content-Length leave the answer true.
INSTANTIATE_TEST_SUITE_P(
    Requests, IsWholeRequestTest,
    ::testing::Values(
        WholeCase{"get_with_headers", "GET /?token=a HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n",
                  true},
        WholeCase{"bare_lf", "GET / HTTP/1.1\nHost: x\n\n", true},
        WholeCase{"no_headers", "GET / HTTP/1.1\r\n\r\n", true},
        WholeCase{"head_not_ended", "GET / HTTP/1.1\r\nHost: x\r\n", false},
        WholeCase{"request_line_cut", "GET /?token=ab", false}, WholeCase{"empty", "", false},
        WholeCase{"empty_first_line", "\r\nGET / HTTP/1.1\r\n\r\n", false},
        WholeCase{"content_length", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", false},
        WholeCase{"content_length_any_case", "POST / HTTP/1.1\r\ncOnTeNt-LeNgTh: 0\r\n\r\n", false},
        WholeCase{"space_before_colon", "POST / HTTP/1.1\r\nContent-Length : 5\r\n\r\n", false},
        WholeCase{"transfer_encoding", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                  false},
        WholeCase{"body_received_too", "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", false},
        WholeCase{"pipelined_second_request", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
                  false},
        WholeCase{"similar_names_carry_no_body",
                  "GET / HTTP/1.1\r\nContent-Lengths: 1\r\nX-Content-Length: 1\r\n\r\n", true}),
    [](const ::testing::TestParamInfo<WholeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brivane
