#pragma once
// What every door shares: reading a form, proving the caller, replying.
#include <httplib.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Core.h"

namespace vcs {

class Form {
public:
    // Reads an application/x-www-form-urlencoded body; a field sent twice or a
    // broken escape is a 400, so no two readers can see different values.
    static Form parse(const httplib::Request& req, const std::string& body);
    static Form fromQuery(const httplib::Request& req);
    const std::string& get(const std::string& name) const;
    bool has(const std::string& name) const { return fields_.count(name) > 0; }
    size_t size() const { return fields_.size(); }

private:
    static Form decode(const std::string& text);
    std::map<std::string, std::string> fields_;
};

std::string bearerOf(const httplib::Request& req);
// Noted for the access log of the request this thread is serving.
void noteAccount(int64_t id);
// "host[:port]" from the Host header when it is a plain host name, else localhost.
std::string publicHost(const httplib::Request& req);
std::string shortestDecimal(double value);

void replyJson(httplib::Response& res, const nlohmann::json& body, int status = 200);
void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message);

using Door =
    std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
// Doors turn ApiError into its reply and anything else into a 500. POST doors
// read their body themselves: the library caps forms it reads at 8 KiB, while
// a save record may take 1 MiB.
void postDoor(httplib::Server& server, const std::string& path, Door door);
void getDoor(httplib::Server& server, const std::string& path, Door door);

void mountAccounts(httplib::Server& server, Core& core);
void mountScores(httplib::Server& server, Core& core);
void mountSocial(httplib::Server& server, Core& core);

}  // namespace vcs
