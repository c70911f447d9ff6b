// URI splitting: the program's own reading of a URL text into its parts. It never fails and
// keeps letter case; a text without "://" has an empty scheme and host.
#pragma once

#include <string>
#include <string_view>

struct UriParts {
    std::string scheme;
    std::string user;
    std::string password;
    std::string host; // an IPv6 address with its brackets
    std::string port;
    bool hasPort = false; // a ":" followed the host, even with nothing after it
    std::string path;     // begins and ends with "/" when there is a "://"
    std::string document; // what follows the path up to the query
    std::string query;    // from "?" on, without the fragment
    std::string fragment; // after "#"
};

UriParts splitUri(const std::string& url);

// splitUri(url).host without building the other parts: a view into `url`.
std::string_view uriHost(std::string_view url);
// The host with ":port" when the URL gives one (user name and password left out): a view into
// `url`, empty without "://".
std::string_view uriAuthority(std::string_view url);

// Every blank as "%20", the one character the crawl encodes in a URL it is handed.
std::string blanksAsPercent20(std::string text);

// Scheme, "://", host, ":" and port when a port was given, path, document, query: the URL
// without user name, password or fragment.
std::string rebuildUri(const UriParts& parts);

// Scheme, "://", host, ":" and port when a port was given, and the path: the prefix a URL must
// begin with to stay under the start URL's directory.
std::string uriPrefix(const UriParts& parts);
