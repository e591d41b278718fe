// The variables of a session: their registered names, the session array, and with `register_globals` the
// global variables that are bound to its elements.
//
// A script can assign anything to $_SESSION. What is no array counts as an empty one.
#pragma once

#include "engine/value/value.h"

namespace kiv {

class BackrefTable;

inline constexpr std::string_view session_array_name = "_SESSION";

// Binds $_SESSION and $HTTP_SESSION_VARS to one empty array.
void kiv_session_prepare_array();

// The element of the session array, else the global variable, else empty.
Array::Position kiv_session_var_get(const String& name);

// Stores and registers a value that has just been read with `backrefs`.
void kiv_session_var_set(const String& name, ValueRef value, BackrefTable& backrefs);

// Takes a name, or an array of names and of such arrays.
void kiv_session_register_var(const Value& names);

void kiv_session_register_name(const String& name);
void kiv_session_register_array_keys();
void kiv_session_unregister_var(const String& name);

// The names stay registered.
void kiv_session_unset_vars();

}  // namespace kiv
