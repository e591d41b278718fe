/*
 * Turns a complaint about a first argument that is no array into the warning that the script sees,
 * choosing the wording by the enumerator and filling in the name of the called function.
 */
#include "ext/standard/arrays/arguments.h"

namespace kiv {
namespace {

String wording(Complaint complaint, const char* name) {
    // There is no default, so a compiler that checks enumerations can point out a complaint
    // without a wording. The last case leaves the switch for the return below it.
    switch (complaint) {
        case Complaint::argument_has_to_be:
            return String::format("Argument to %s() has to be an array", name);
        case Complaint::argument_should_be:
            return String::format("Argument to %s() should be an array", name);
        case Complaint::expects_argument_1:
            return String::format("%s() expects argument 1 to be an array", name);
        case Complaint::expects_first_argument:
            return String::format("%s() expects first argument to be an array", name);
        case Complaint::first_needs_to_be:
            return String::format("First argument to %s() needs to be an array", name);
        case Complaint::first_should_be:
            return String::format("First argument to %s() should be an array", name);
        case Complaint::the_argument_needs_to_be: return "The argument needs to be an array";
        case Complaint::the_argument_should_be:
            return String::format("The argument to %s() should be an array", name);
        case Complaint::wrong_datatype: break;
    }
    return String::format("Wrong datatype in %s() call", name);
}

}  // namespace

void complain(const Call& call, Complaint complaint) {
    // The finished text goes through "%s", so that a percent sign in it is not read as a format.
    vorn_report_error(Level::warning, "%s", wording(complaint, call.name()).c_str());
}

}  // namespace kiv
