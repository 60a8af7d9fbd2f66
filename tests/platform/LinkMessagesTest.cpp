/*
 * Tests of LinkMessages: `encode` turns items, and optionally an activation, into request bytes,
 * and a `RequestReader` fed those bytes in any split reports incomplete until the last byte, then
 * complete with the same items. Malformed input makes `feed` return invalid with a reason in
 * `error()`, and the reader stays invalid afterwards. `heldBytes` tracks what a request holds
 * while it is read and drops to zero once items are taken or refused. The answer helpers build and
 * parse the instance's replies, and `printable` escapes texts for a terminal.
 */
#include "platform/linux/links/LinkMessages.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using LinkMessages::Item;
using Reader = LinkMessages::RequestReader;

TEST(LinkMessagesTest, RequestsComeBackWholeHoweverTheBytesArrive)
{
    // These cover an empty link, one with line feeds and "end", one with a NUL byte, and a reopen;
    // url bodies are length-prefixed, so the reader must not scan them for line ends.
    const std::vector<Item> items{Item::url("https://example.com/a?b=1#c"), Item::url(""),
        Item::url("two\nlines end 9\n"), Item::url(std::string("nul\0byte", 8)), Item::reopen(),
        Item::url("https://example.org/")};
    const std::string request = LinkMessages::encode(items);

    Reader whole;
    EXPECT_EQ(whole.feed(request), Reader::Status::complete);
    EXPECT_EQ(whole.items(), items);

    Reader bytewise;
    // Every prefix short of the last byte must report incomplete; `<< i` names the offset that
    // failed.
    for (std::size_t i = 0; i + 1 < request.size(); ++i)
        ASSERT_EQ(bytewise.feed(request.substr(i, 1)), Reader::Status::incomplete) << i;
    EXPECT_EQ(bytewise.feed(request.substr(request.size() - 1)), Reader::Status::complete);
    EXPECT_EQ(bytewise.items(), items);
}

TEST(LinkMessagesTest, TheWireFormatIsTheDocumentedOne)
{
    EXPECT_EQ(LinkMessages::encode({Item::url("https://a.example/"), Item::url("x")}),
        "quarn 1\nurl 18\nhttps://a.example/url 1\nxend\n");
    EXPECT_EQ(LinkMessages::encode({Item::reopen()}), "quarn 1\nreopen\nend\n");
}

TEST(LinkMessagesTest, AnythingElseIsRefusedWithAReason)
{
    // Each case is fed in one call; a trailing space after the version, a leading zero in a
    // length, and a 100-byte header line with no line feed are all refused.
    const struct {
        std::string request;
        std::string error;
    } cases[] = {
        {"hello\n", "not a request"},
        {"quarn 3\nend\n", "unsupported version"},
        {"quarn 0\nend\n", "unsupported version"},
        {"quarn 1 \nend\n", "unsupported version"},
        {"quarn 1\nurl x\n", "bad url length"},
        {"quarn 1\nurl -1\n", "bad url length"},
        {"quarn 1\nurl 01\nab", "bad url length"},
        {"quarn 1\nurl \n", "bad url length"},
        {"quarn 1\nurl 1048577\n", "url too long"},
        {"quarn 1\nopen 3\nabc", "unknown item"},
        {"quarn 1\nEND\n", "unknown item"},
        {"quarn 1\nend\nurl 1\nx", "data after the end of the request"},
        {"quarn 1\n" + std::string(100, 'a'), "header line too long"},
        // Version 1 has no place for tokens; version 2 has it before the items, once.
        {"quarn 1\ntoken 1\nA", "unknown item"},
        {"quarn 2\nurl 1\nxtoken 1\nA", "token after the items"},
        {"quarn 2\nreopen\nstartup-id 1\nS", "startup id after the items"},
        {"quarn 2\ntoken 1\nAstartup-id 1\nStoken 1\nB", "token given twice"},
        {"quarn 2\nstartup-id 01\nS", "bad startup id length"},
        {"quarn 2\ntoken \n", "bad token length"},
        {"quarn 2\ntoken 0\n", "bad token length"},
        {"quarn 2\ntoken 4097\n", "token too long"},
    };
    for (const auto& c : cases) {
        Reader reader;
        EXPECT_EQ(reader.feed(c.request), Reader::Status::invalid) << c.request;
        EXPECT_EQ(reader.error(), c.error) << c.request;
        // It stays refused.
        EXPECT_EQ(reader.feed("end\n"), Reader::Status::invalid);
    }

    // A completed request refuses any byte after it.
    Reader done;
    ASSERT_EQ(done.feed("quarn 1\nend\n"), Reader::Status::complete);
    EXPECT_EQ(done.feed("x"), Reader::Status::invalid);
}

TEST(LinkMessagesTest, TheSendersActivationTravelsBeforeItsItemsAsVersion2)
{
    // When a token or startup id is sent, the header becomes version 2 and carries them before the
    // items; an unusable token (over `maxTokenLength`, or holding a NUL) is dropped, and with
    // nothing left the header is plain version 1.
    const std::vector<Item> items{Item::url("https://a.example/"), Item::reopen()};
    const struct {
        Activation activation;
        std::string header; // the request's bytes before its items
        // The activation the reader is expected to report back after reading `header`.
        Activation read;
    } cases[] = {
        {{"kwin-1", "host-42_TIME7"}, "quarn 2\ntoken 6\nkwin-1startup-id 13\nhost-42_TIME7",
            {"kwin-1", "host-42_TIME7"}},
        {{std::nullopt, "id"}, "quarn 2\nstartup-id 2\nid", {std::nullopt, "id"}},
        // Any bytes, line feeds too.
        {{"a\nend\n", std::nullopt}, "quarn 2\ntoken 6\na\nend\n", {"a\nend\n", std::nullopt}},
        // None: the request every instance reads.
        {{}, "quarn 1\n", {}},
        // One too long for the instance is left out, the links go without it.
        {{std::string(LinkMessages::maxTokenLength + 1, 't'), "id"}, "quarn 2\nstartup-id 2\nid", {std::nullopt, "id"}},
        {{std::string(LinkMessages::maxTokenLength + 1, 't'), std::nullopt}, "quarn 1\n", {}},
        {{std::string(LinkMessages::maxTokenLength, 't'), std::nullopt},
            "quarn 2\ntoken 4096\n" + std::string(LinkMessages::maxTokenLength, 't'),
            {std::string(LinkMessages::maxTokenLength, 't'), std::nullopt}},
        // No desktop gives one holding a NUL, which no environment can hold
        // whole: the links go without it.
        {{std::string("a\0c", 3), "id"}, std::string("quarn 2\ntoken 3\na\0cstartup-id 2\nid", 34),
            {std::nullopt, "id"}},
        {{"a", std::string("b\0", 2)}, std::string("quarn 2\ntoken 1\nastartup-id 2\nb\0", 32), {"a", std::nullopt}},
    };
    for (const auto& c : cases) {
        const std::string request = LinkMessages::encode(items, c.activation);
        EXPECT_EQ(request, c.header + "url 18\nhttps://a.example/reopen\nend\n");
        Reader bytewise;
        for (std::size_t i = 0; i + 1 < request.size(); ++i)
            ASSERT_EQ(bytewise.feed(request.substr(i, 1)), Reader::Status::incomplete) << i;
        // `error()` is printed so an unexpected refusal shows its reason.
        ASSERT_EQ(bytewise.feed(request.substr(request.size() - 1)), Reader::Status::complete) << bytewise.error();
        EXPECT_EQ(bytewise.activation(), c.read);
        EXPECT_EQ(bytewise.items(), items);
    }

    // Counted as it is read.
    Reader reader;
    // The 4000 token bytes count as held as soon as their length is announced, before any arrive.
    reader.feed("quarn 2\ntoken 4000\n");
    EXPECT_GE(reader.heldBytes(), 4000u);
}

TEST(LinkMessagesTest, ALongestLinkFitsButTheRequestIsBounded)
{
    const std::string longest(LinkMessages::maxURLLength, 'a');
    Reader reader;
    EXPECT_EQ(reader.feed(LinkMessages::encode({Item::url(longest)})), Reader::Status::complete);

    Reader flood;
    // One item carrying a link of the longest allowed length, sent over and over.
    const std::string item = "url " + std::to_string(longest.size()) + "\n" + longest;
    auto status = flood.feed("quarn 1\n");
    // The `sent` bound stops the loop even if the reader never refuses.
    for (std::size_t sent = 0; status == Reader::Status::incomplete && sent <= LinkMessages::maxRequestLength;
         sent += item.size())
        status = flood.feed(item);
    EXPECT_EQ(status, Reader::Status::invalid);
    EXPECT_EQ(flood.error(), "request too long: at most 4 MiB");
}

TEST(LinkMessagesTest, ARequestHoldsAtMostSoManyItems)
{
    // Exactly `maxItems` links is still accepted.
    std::vector<Item> items(LinkMessages::maxItems, Item::url("x"));
    Reader full;
    EXPECT_EQ(full.feed(LinkMessages::encode(items)), Reader::Status::complete);
    EXPECT_EQ(full.items().size(), LinkMessages::maxItems);

    for (const Item& oneMore : {Item::url("x"), Item::reopen()}) {
        auto over = items;
        over.push_back(oneMore);
        Reader reader;
        // Refused as soon as the item too many begins, not at the end.
        const std::string request = LinkMessages::encode(over);
        // Dropping the last 4 bytes removes "end\n", so the refusal must come from the extra
        // item's own header ("url 1\nx" or "reopen\n"), not from the end of the request.
        EXPECT_EQ(reader.feed(request.substr(0, request.size() - 4)), Reader::Status::invalid);
        EXPECT_EQ(reader.error(), "too many links: at most 4096 in one request");
    }
}

TEST(LinkMessagesTest, WhatARequestTakesIsKnownAsItIsReadAndGoesWhenItIsTakenOrRefused)
{
    // A link counts at its whole length as soon as it is announced, and
    // its bytes are kept once.
    Reader reader;
    // Announcing a 100000-byte link counts its full length before its bytes come.
    reader.feed("quarn 1\nurl 100000\n");
    EXPECT_GE(reader.heldBytes(), 100000u);
    reader.feed(std::string(100000, 'a'));
    const std::size_t oneLink = reader.heldBytes();
    // Below 101000 shows the 100000 bytes are held once, not in a second buffer.
    EXPECT_LT(oneLink, 101000u);
    // Short links take more than their bytes: their places count too.
    for (int i = 0; i < 1000; ++i)
        reader.feed("url 1\nx");
    // Each of the 1000 one-byte links adds at least one `Item`'s size.
    EXPECT_GE(reader.heldBytes(), oneLink + 1000 * sizeof(Item));
    ASSERT_EQ(reader.feed("end\n"), Reader::Status::complete);
    // `takeItems` moves the items out, so `heldBytes` drops to zero.
    const auto items = reader.takeItems();
    ASSERT_EQ(items.size(), 1001u);
    EXPECT_EQ(items[0].text, std::string(100000, 'a'));
    EXPECT_EQ(reader.heldBytes(), 0u);

    Reader refused;
    refused.feed("quarn 1\nurl 100000\n" + std::string(100000, 'a'));
    // An unknown "open" item refuses the request and frees its 100000 held bytes.
    ASSERT_EQ(refused.feed("open 1\n"), Reader::Status::invalid);
    EXPECT_EQ(refused.heldBytes(), 0u);
}

TEST(LinkMessagesTest, Answers)
{
    // Without its line feed, an answer is not yet readable.
    EXPECT_EQ(LinkMessages::readAnswer("ok"), std::nullopt);
    EXPECT_TRUE(LinkMessages::readAnswer("ok\n")->ok);
    // `errorAnswer` puts a line feed of the reason into a single line, so it reads back as "two
    // lines".
    const auto refused = LinkMessages::readAnswer(LinkMessages::errorAnswer("two\nlines"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->reason, "two lines");
    // Any line other than a known answer is read as a refusal.
    EXPECT_FALSE(LinkMessages::readAnswer("okay\n")->ok);

    // Some links will not open: each named with why.
    using Why = LinkMessages::Refused::Why;
    // No refusals gives the plain "ok" answer.
    EXPECT_EQ(LinkMessages::refusedAnswer({}), "ok\n");
    const std::vector<LinkMessages::Refused> refusals{{1, Why::notALink}, {4, Why::tooLong}, {5, Why::noBrowser}};
    // Places are 1-based in the answer: indices 1, 4, 5 become 2, 5, 6; notALink has no suffix,
    // while tooLong and noBrowser add ":too-long" and ":no-browser".
    EXPECT_EQ(LinkMessages::refusedAnswer(refusals), "refused 2 5:too-long 6:no-browser\n");
    const auto partly = LinkMessages::readAnswer("refused 2 5:too-long 6:no-browser\n");
    ASSERT_TRUE(partly);
    EXPECT_TRUE(partly->ok);
    EXPECT_EQ(partly->refused, refusals);
    // Each of these has no place, a zero place, places out of order or repeated, a bad separator,
    // a trailing space, an empty or unknown reason, or two reasons; each still parses into a
    // value, but one that is not ok.
    for (const char* garbled : {"refused\n", "refused \n", "refused 0\n", "refused 2 2\n", "refused 3 2\n",
             "refused 2,5\n", "refused 2 \n", "refused x\n", "refused 2:\n", "refused 2:long\n", "refused :too-long\n",
             "refused 2:too-long:no-browser\n"}) {
        const auto read = LinkMessages::readAnswer(garbled);
        ASSERT_TRUE(read) << garbled;
        EXPECT_FALSE(read->ok) << garbled;
        EXPECT_EQ(read->reason, "unreadable answer") << garbled;
    }
}

TEST(LinkMessagesTest, TextsArePrintedSoThatNoneCanSteerTheTerminal)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"https://bücher.example/", "https://bücher.example/"},
        {"https://例え.jp/ a", "https://例え.jp/ a"},
        {"a\nb\tc\rd\\e", "a\\nb\\tc\\rd\\\\e"},
        {"\x1b]0;title\x07\x7f", "\\x1B]0;title\\x07\\x7F"},
        {"\302\23331m\302\240", "\\xC2\\x9B31m\302\240"}, // a C1 control; a no-break space
        {"\xff\xc3(\xed\xa0\x80", "\\xFF\\xC3(\\xED\\xA0\\x80"}, // no UTF-8; a surrogate
        {std::string("nul\0", 4), "nul\\x00"},
    };
    // Valid UTF-8 stays as it is. `\n`, `\t`, `\r` and backslash get escapes, other control bytes
    // and invalid bytes become uppercase `\xHH`. The C1 control U+009B is escaped byte by byte
    // while the no-break space is kept.
    for (const auto& c : cases)
        EXPECT_EQ(LinkMessages::printable(c.text), c.shown) << c.text;

    // Cut, never within a character.
    EXPECT_EQ(LinkMessages::printable(std::string(400, 'a')), std::string(300, 'a') + "…");
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "ü";
    // Each "ü" is two bytes; the cut keeps whole characters only, never half of one.
    EXPECT_EQ(LinkMessages::printable(umlauts, 5), "üüü…");
}

} // namespace
} // namespace quarn
