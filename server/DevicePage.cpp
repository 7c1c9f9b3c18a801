/*
 * Builds one complete HTML page from fixed text and two values of the caller, the user code and
 * the notice, both of which pass through escapeHtml. Its three forms post to the same path and are
 * told apart by the "action" field, which comes from the pressed button in the sign-in form and
 * from a hidden input in the other two.
 */
#include "DevicePage.h"

namespace vcs {

// Works in a single pass over the input, so the ampersands it writes are not escaped again. Both
// kinds of quote are replaced too, which makes the result usable inside a quoted attribute as well
// as in element text. Other bytes, including those of UTF-8 sequences, pass through unchanged.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string devicePage(const std::string& userCode, const std::string& notice, bool failed) {
    // The raw strings below end at the first closing parenthesis directly followed by a double
    // quote, so text added to them must not contain that pair. The style upper-cases the code on
    // screen only: a typed "abcd" is posted as "abcd", and the receiver has to fold the case.
    std::string html = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vialcaster sign-in</title>
<style>
body{font-family:sans-serif;background:#1d1b2a;color:#eee;margin:0;padding:24px}
main{max-width:420px;margin:auto}
h1{font-size:24px;margin:0 0 4px}
p.lead{color:#bbb;margin:0 0 18px}
section{background:#2b2840;border-radius:10px;padding:16px;margin-bottom:16px}
h2{font-size:17px;margin:0 0 10px}
label{display:block;font-size:14px;margin:8px 0 4px;color:#ccc}
input{width:100%;box-sizing:border-box;padding:10px;border-radius:6px;border:1px solid #555;
background:#15131f;color:#fff;font-size:16px}
input[name=user_code]{letter-spacing:3px;text-transform:uppercase;font-size:22px;text-align:center}
.row{display:flex;gap:8px;margin-top:14px}
button{flex:1;padding:11px;border:0;border-radius:6px;font-size:15px;cursor:pointer;
background:#6a5acd;color:#fff}
button.alt{background:#3d3a55}
button.deny{background:#7a2f3a}
.notice{padding:12px;border-radius:8px;margin-bottom:16px;background:#24523a}
.notice.failed{background:#6b2530}
</style></head><body><main>
<h1>Vialcaster sign-in</h1>
<p class="lead">Enter the code the game shows, then sign in or create an account.</p>
)";
    // With an empty notice the box is left out and `failed` has no effect. The std::string at the
    // start is needed because two character pointers cannot be added.
    if (!notice.empty())
        html += std::string("<div class=\"notice") + (failed ? " failed" : "") +
                "\" id=\"notice\">" + escapeHtml(notice) + "</div>\n";
    // The literal is interrupted to place the user code in a quoted attribute. A browser sends the
    // value of the pressed button only, and Enter in a text field acts as the first button, so
    // "signin" has to stay in front of "create" and "deny". The picture form needs the multipart
    // encoding to carry the file's bytes; the other two use the browser's default, the URL-encoded
    // form.
    html += R"(<section><h2>Sign in a device</h2>
<form method="post" action="/vialcaster/social/device" id="login">
<label for="user_code">Code</label>
<input id="user_code" name="user_code" autocomplete="off" placeholder="ABCD-EFGH" value=")" +
            escapeHtml(userCode) + R"(">
<label for="name">Name</label><input id="name" name="name" autocomplete="username">
<label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password">
<div class="row"><button name="action" value="signin" id="signin">Sign in</button>
<button class="alt" name="action" value="create" id="create">Create account</button>
<button class="deny" name="action" value="deny" id="deny">Deny</button></div>
</form></section>
<section><h2>Add a friend</h2>
<form method="post" action="/vialcaster/social/device">
<input type="hidden" name="action" value="befriend">
<label>Your name</label><input name="name" autocomplete="username">
<label>Your password</label><input name="password" type="password">
<label>Friend's name</label><input name="friend">
<div class="row"><button class="alt">Add friend</button></div>
</form></section>
<section><h2>Profile picture</h2>
<form method="post" action="/vialcaster/social/device" enctype="multipart/form-data">
<input type="hidden" name="action" value="picture">
<label>Your name</label><input name="name" autocomplete="username">
<label>Your password</label><input name="password" type="password">
<label>PNG or JPEG, up to 256 KiB and 1024x1024</label>
<input name="picture" type="file" accept="image/png,image/jpeg">
<div class="row"><button class="alt">Upload</button></div>
</form></section>
</main></body></html>
)";
    return html;
}

}  // namespace vcs
