#include "core/Collation.h"

#include <cstring>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace quarn::Collation {

struct LocalizedStandard::Collators {
    std::unique_ptr<icu::Collator> caseless; // differences of letters, digits and accents
    std::unique_ptr<icu::Collator> full; // also letter case and width, to break ties
};

namespace {

// The C and POSIX locales stand for "no preference", but ICU's collation
// for them orders by code point, which puts every capital before every small
// letter. The root collation is the neutral order those users expect.
icu::Locale userLocale()
{
    const icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0)
        return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale, icu::Collator::ECollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setStrength(strength);
    if (U_FAILURE(status))
        return nullptr;
    return collator;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int collate(const icu::Collator* collator, std::string_view a, std::string_view b)
{
    if (!collator)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
        return 0;
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace

LocalizedStandard::LocalizedStandard()
{
    const icu::Locale locale = userLocale();
    auto collators = std::make_shared<Collators>();
    collators->caseless = makeCollator(locale, icu::Collator::SECONDARY);
    collators->full = makeCollator(locale, icu::Collator::TERTIARY);
    m_collators = std::move(collators);
}

int LocalizedStandard::compare(std::string_view a, std::string_view b) const
{
    if (const int order = collate(m_collators->caseless.get(), a, b))
        return order;
    if (const int order = collate(m_collators->full.get(), a, b))
        return order;
    // Texts the collation cannot tell apart (ignorable characters, or no
    // collation data at all) still get one fixed order.
    return sign(a.compare(b));
}

} // namespace quarn::Collation
