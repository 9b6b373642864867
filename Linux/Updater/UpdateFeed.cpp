#include "Linux/Updater/UpdateFeed.h"

#include <QRegularExpression>
#include <QUrl>

#include "Core/Json.h"

namespace tolvi {

namespace json = vorodudov::json;

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& data) {
    try {
        const json::Json root = json::parse(data);
        json::requireObject(root);
        UpdateFeed feed;
        const auto version = UpdateVersion::parse(json::toText(json::require(root, "version")));
        if (!version) return std::nullopt;
        feed.version = *version;
        feed.arch = json::toText(json::require(root, "arch"));
        feed.url = json::toText(json::require(root, "url"));
        feed.size = json::toInt64(json::require(root, "size"));
        feed.sha256 = json::toText(json::require(root, "sha256"));

        if (feed.size < 1 || feed.size > kMaxItemSize) return std::nullopt;
        static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
        if (!hex.match(feed.sha256).hasMatch()) return std::nullopt;
        // Compared on the text: QUrl would lowercase the scheme first.
        const QUrl url(feed.url, QUrl::StrictMode);
        if (!feed.url.startsWith(QLatin1String("https://")) || !url.isValid() ||
            url.host().isEmpty())
            return std::nullopt;
        return feed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tolvi
