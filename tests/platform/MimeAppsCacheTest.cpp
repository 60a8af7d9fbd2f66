/*
 * Checks that the handler values a cache keeps from a mimeapps.list file on disk answer each group
 * and URL-scheme key exactly as the full Values parsed from the same text do. The text is written
 * to a temporary folder and read back through MimeAppsCache::schemeValues. Both are then compared
 * key by key, before a few answers are pinned to literal names. A file that does not exist is also
 * read.
 */
#include "platform/linux/xdg/MimeAppsCache.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// What is kept of a list answers every lookup of a URL scheme's handler as
// the whole list does, whatever else the list holds.
TEST(MimeAppsCacheTest, WhatIsKeptAnswersAsTheWholeList)
{
    // Lines that must not count sit among ones that must: a comment, a key before any group, and a
    // key that only ends with the scheme key, beside a padded header and key, a flagged key, a
    // locale key, a second group of the same name and a last line with no line end.
    const std::string text = "# x-scheme-handler/http=comment.desktop\n"
                             "x-scheme-handler/http=before-any-group.desktop\n"
                             "  [Default Applications]  \n"
                             "text/html=web.desktop\n"
                             "text/x-scheme-handler/http=inside-another-key.desktop\n"
                             "\t x-scheme-handler/https = first.desktop;second.desktop\n"
                             "[Added Associations]\n"
                             "x-scheme-handler/http[$e]=flagged.desktop\n"
                             "x-scheme-handler/http[de]=localised.desktop\n"
                             "[Default Applications]\n"
                             "x-scheme-handler/http=later-group.desktop\n"
                             "x-scheme-handler/mailto=last.desktop"; // no line end
    test::TempDir dir;
    const auto kept = MimeAppsCache::schemeValues(dir.write("mimeapps.list", text));
    // Parsed from the same string, so a mismatch can only come from what the cache keeps or drops.
    const MimeAppsList::Values whole(text);
    // No line sets removedAssociations, so here both must agree on having no answer.
    for (const auto& group :
        {MimeAppsList::defaultApplications, MimeAppsList::addedAssociations, MimeAppsList::removedAssociations}) {
        for (const char* key : {"x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto"}) {
            EXPECT_EQ(kept->value(group, key), whole.value(group, key)) << group << " " << key;
            EXPECT_EQ(kept->listed(group, key), whole.listed(group, key)) << group << " " << key;
        }
    }
    EXPECT_EQ(kept->listed(MimeAppsList::defaultApplications, "x-scheme-handler/https"),
        (std::vector<std::string>{"first.desktop", "second.desktop"}));
    // The "[$e]" flag leaves the plain key, while "[de]" makes another key, so the flagged line is
    // the one read.
    EXPECT_EQ(kept->value(MimeAppsList::addedAssociations, "x-scheme-handler/http"), "flagged.desktop");
    // The first Default Applications group sets only https, so http is first set in the second
    // group of that name.
    EXPECT_EQ(kept->value(MimeAppsList::defaultApplications, "x-scheme-handler/http"), "later-group.desktop");
    EXPECT_EQ(kept->value(MimeAppsList::defaultApplications, "x-scheme-handler/mailto"), "last.desktop");
    // The list sets text/html, but the cache keeps no answer for it.
    EXPECT_EQ(kept->value(MimeAppsList::defaultApplications, "text/html"), std::nullopt);
    // A missing file still yields a cache, dereferenced here, that answers nothing.
    EXPECT_EQ(MimeAppsCache::schemeValues(dir.path() / "missing")->value(MimeAppsList::defaultApplications,
                  "x-scheme-handler/http"),
        std::nullopt);
}

} // namespace
} // namespace quarn
