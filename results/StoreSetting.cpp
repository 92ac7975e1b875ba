// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/StoreSetting.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <memory>

namespace kel::results {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

bool IsServerUri(std::string_view text) {
    for (std::string_view scheme : kSchemes) {
        if (text.starts_with(scheme))
            return true;
    }
    return false;
}

// Replaces the value from start up to the first of stops (or the end).
void Mask(std::string& text, std::size_t start, std::string_view stops) {
    const std::size_t end = text.find_first_of(stops, start);
    text.replace(start, end == std::string::npos ? std::string::npos : end - start, "***");
}

} // namespace

std::filesystem::path DefaultStoreFile() {
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local/share";
    else
        base = "/tmp";
    return base / "kelGuiTool" / "results.sqlite";
}

std::optional<StoreSetting> ParseStoreSetting(std::string_view text, std::string& why) {
    StoreSetting setting;
    if (text == "none") {
        setting.kind = StoreSetting::Kind::None;
        return setting;
    }
    if (!IsServerUri(text)) {
        setting.file = text.empty() ? DefaultStoreFile() : std::filesystem::path(text);
        return setting;
    }
    char* error = nullptr;
    const std::string uri(text);
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        std::string message = error ? error : "out of memory";
        PQfreemem(error);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        why = "not a valid PostgreSQL connection URI (" + WithoutPassword(message) +
              "): give postgresql://[user@]host[:port]/database";
        return std::nullopt;
    }
    PQconninfoFree(options);
    setting.kind = StoreSetting::Kind::Server;
    setting.file = DefaultStoreFile();
    setting.server = uri;
    return setting;
}

std::string StoreSettingText(const std::optional<std::string>& given) {
    if (given)
        return *given;
    const char* variable = std::getenv(kResultsVariable);
    return variable ? variable : "";
}

std::string WithoutPassword(std::string_view uri) {
    std::string text(uri);
    // The user part: scheme://user:password@host
    for (std::string_view scheme : kSchemes) {
        const std::size_t start = text.find(scheme);
        if (start == std::string::npos)
            continue;
        const std::size_t authority = start + scheme.size();
        const std::size_t end = text.find_first_of("/?", authority);
        // The last '@' of the authority ends the user part, whatever the
        // password holds.
        const std::size_t at = text.rfind('@', end == std::string::npos ? end : end - 1);
        const std::size_t colon = text.find(':', authority);
        if (at != std::string::npos && at >= authority && colon < at)
            text.replace(colon + 1, at - colon - 1, "***");
        break;
    }
    // Any password=... parameter, in a URI or a key=value list.
    for (std::size_t key = text.find("password="); key != std::string::npos;
         key = text.find("password=", key + 1))
        Mask(text, key + 9, "& ");
    return text;
}

} // namespace kel::results
