/*
 * Connects httplib to the service's handlers, the doors. Registering a door wraps it so that a
 * POST body is collected under a size limit before the door runs, and exceptions it throws become
 * JSON error replies. Doors can read fields through Form, which applies the same decoding to
 * bodies and query strings. A per-thread slot carries an account number between pieces of code
 * that run on the same thread.
 */
#include "Http.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vcs {

thread_local int64_t tNotedAccount = 0;

void noteAccount(int64_t id) {
    tNotedAccount = id;
}

// Reading also resets the slot to 0, so a number noted for one request does not show up in the
// next one served by the same thread.
int64_t takeNotedAccount() {
    int64_t id = tNotedAccount;
    tNotedAccount = 0;
    return id;
}

// Splits at "&" and the first "=" before unescaping, so escaped separators stay part of the data:
// "a=1&b=x%26y" gives a = "1" and b = "x&y". Empty pairs are skipped, and a name without "=" gets
// an empty value.
Form Form::decode(const std::string& text) {
    Form form;
    auto unescape = [](std::string_view in) {
        std::string out;
        out.reserve(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            char c = in[i];
            if (c == '+') {
                out += ' ';
            } else if (c == '%') {
                int v = 0;
                if (i + 2 >= in.size())
                    throw ApiError(400, "bad_form", "broken escape in the form");
                auto [end, ec] = std::from_chars(in.data() + i + 1, in.data() + i + 3, v, 16);
                // Both characters must be consumed: "%41" gives 65, the letter A, while "%4g"
                // stops after one digit and is refused.
                if (ec != std::errc() || end != in.data() + i + 3)
                    throw ApiError(400, "bad_form", "broken escape in the form");
                out += static_cast<char>(v);
                i += 2;
            } else {
                out += c;
            }
        }
        return out;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string::npos) amp = text.size();
        std::string_view pair(text.data() + start, amp - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string name = unescape(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? "" : unescape(pair.substr(eq + 1));
            // Names are compared after unescaping, so "a=1&%61=2" counts as sending "a" twice.
            if (!form.fields_.emplace(std::move(name), std::move(value)).second)
                throw ApiError(400, "bad_form", "a form field is sent twice");
        }
        start = amp + 1;
    }
    return form;
}

Form Form::parse(const httplib::Request& req, const std::string& body) {
    std::string type = req.get_header_value("Content-Type");
    // Matching only the start allows parameters such as a charset after the type. An empty body
    // passes whatever its type and gives an empty form.
    if (!body.empty() && type.rfind("application/x-www-form-urlencoded", 0) != 0)
        throw ApiError(400, "bad_form", "the body must be application/x-www-form-urlencoded");
    return decode(body);
}

Form Form::fromQuery(const httplib::Request& req) {
    size_t q = req.target.find('?');
    return decode(q == std::string::npos ? "" : req.target.substr(q + 1));
}

const std::string& Form::get(const std::string& name) const {
    // A static string gives the returned reference something lasting to point to. Callers cannot
    // tell a missing field from an empty one.
    static const std::string empty;
    auto it = fields_.find(name);
    return it == fields_.end() ? empty : it->second;
}

std::string bearerOf(const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    if (h.rfind("Bearer ", 0) != 0) return {};
    return h.substr(7);
}

// The Host header is the client's text, so it is used only if it is 1 to 255 characters from a
// small set; brackets and colons admit "[::1]:8443". Otherwise the result is localhost with the
// port the request came in on.
std::string publicHost(const httplib::Request& req) {
    std::string host = req.get_header_value("Host");
    bool plain = !host.empty() && host.size() <= 255;
    for (char c : host)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
              c == '[' || c == ']'))
            plain = false;
    return plain ? host : "localhost:" + std::to_string(req.local_port);
}

std::string shortestDecimal(double value) {
    char buf[64];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // double, independent of locale: 0.1 gives "0.1". That needs about 24 characters at most, so
    // 64 suffice.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

void replyJson(httplib::Response& res, const nlohmann::json& body, int status) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message) {
    replyJson(res, {{"error", code}, {"message", message}}, status);
}

static void runDoor(const Door& door, const httplib::Request& req, const std::string& body,
                    httplib::Response& res) {
    {
        // ApiError is itself a std::exception, so its handler must come first to keep its status
        // and code. The text of other exceptions goes to stderr, and the client gets a fixed
        // message.
        try {
            door(req, body, res);
        } catch (const ApiError& e) {
            replyError(res, e.status, e.code, e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vialcaster-server: %s %s failed: %s\n", req.method.c_str(),
                         req.path.c_str(), e.what());
            replyError(res, 500, "internal", "the service failed; try again later");
        }
    }
}

void postDoor(httplib::Server& server, const std::string& path, Door door) {
    server.Post(path, [door = std::move(door)](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        bool whole = reader([&](const char* data, size_t length) {
            // Checked before appending, so the body never grows past 3 * 1048576 + 65536 = 3211264
            // bytes; exactly that many still pass. Returning false stops the reader.
            tooLarge = body.size() + length > limits::kRequestBody;
            if (!tooLarge) body.append(data, length);
            return !tooLarge;
        });
        // The library refuses a declared length over the limit before reading.
        if (tooLarge || (!whole && std::strtoull(req.get_header_value("Content-Length").c_str(),
                                                 nullptr, 10) > limits::kRequestBody)) {
            // Part of the body may still be unread, and on a kept connection it would be taken for
            // the next request.
            res.set_header("Connection", "close");
            replyError(res, 413, "too_large", "the request body is too large");
            return;
        }
        if (!whole) {
            replyError(res, 400, "bad_request", "the request body was cut short");
            return;
        }
        runDoor(door, req, body, res);
    });
}

void getDoor(httplib::Server& server, const std::string& path, Door door) {
    server.Get(path, [door = std::move(door)](const httplib::Request& req, httplib::Response& res) {
        runDoor(door, req, "", res);
    });
}

}  // namespace vcs
