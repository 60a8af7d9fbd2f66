#include "platform/linux/LinkText.h"

#include "core/Text.h"
#include "core/Url.h"

#include <QString>
#include <QUrl>

namespace quarn::LinkText {

std::optional<std::string> read(std::string_view text)
{
    if (Url::parse(text))
        return std::string(text);
    // Any other byte would be replaced by a character the sender never wrote.
    if (!Text::isValidUtf8(text))
        return std::nullopt;
    const QString trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    if (const std::string bare = trimmed.toStdString(); Url::parse(bare))
        return bare;
    // The tolerant reading encodes what the address bar would, and gives
    // the host in its ASCII form.
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    std::string encoded = url.toEncoded(QUrl::FullyEncoded).toStdString();
    if (!Url::parse(encoded))
        return std::nullopt;
    return encoded;
}

} // namespace quarn::LinkText
