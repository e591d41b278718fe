// Giving declared functions and classes their names, and inheritance.
#pragma once

#include "engine/compiler/op_array.h"

namespace kiv {

// Like vorn_bind_declaration, but fails silently.
bool vorn_try_bind_declaration(const Declaration& declaration);

// Sets the parent, and takes over those of its properties, methods and handlers that the class does not have.
void vorn_inherit_members(ClassEntry& child, ClassEntry& parent);

// A class without a constructor gets its parent's under its own name.
void vorn_inherit_parent_constructor(ClassEntry& child);

}  // namespace kiv
