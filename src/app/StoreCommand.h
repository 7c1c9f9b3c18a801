#pragma once
// `vialcaster store dump | get KEY | set KEY VALUE --type T | delete KEY`: reads and edits
// the settings store from a shell.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class ISettingsStore;
struct PrefValue;

// Runs one verb against `store`. Results go to `out`, one clear line per problem to `err`.
// Exit codes: 0 done; 1 the store cannot do it (get or delete of an absent key, a write that
// failed); 2 a usage error (unknown verb, wrong number of arguments, --type missing for set or
// given to another verb, a VALUE that does not parse as its type).
//   dump        the whole store as one JSON object on one line, keys sorted
//   get KEY     the value alone: strings raw, numbers as in dump
//   set KEY VALUE --type string|int|float   (int: 32-bit; float: read to the nearest float)
//   delete KEY
int RunStoreCommand(const std::string& verb, const std::vector<std::string>& args,
                    const std::optional<std::string>& type, ISettingsStore& store,
                    std::ostream& out, std::ostream& err);

// The dump text (without a newline): {"key":value,...}, ints and floats as JSON numbers,
// floats in the shortest form that reads back as the same float, with ".0" when they look
// like integers; NaN and infinities, which JSON cannot write, as null. Bytes that are not
// UTF-8 are written as U+FFFD.
std::string DumpStoreJson(const ISettingsStore& store);

// A stored float or int as `get` and `dump` print it (non-finite floats as inf, -inf, nan).
std::string FormatPrefNumber(const PrefValue& value);
