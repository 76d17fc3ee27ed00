#pragma once
// A JSON document as a script value, built on the value stack directly from the parsed tree:
// Duktape's own JSON decoder takes seconds over a few megabytes of a demo's "custom" settings
// (about twenty times longer than this). Text that is not UTF-8 arrives with replacement
// characters. The document's depth is bounded by whoever parsed it (parseJsonDocument).

#include <duktape.h>
#include <nlohmann/json.hpp>

// Pushes `document` onto the value stack of `ctx`; true when some text was not UTF-8.
bool pushJsonToScript(duk_context* ctx, const nlohmann::json& document);
