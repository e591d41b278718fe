#include "engine/optimizer/step.h"

#include "engine/executor/frame.h"

namespace kiv {
namespace {

// A call's result that a step reads may be the Value itself, which only steps can read. Such a step is the
// first of its region to read anything, so its own operands are all that the plain instructions could find
// so.
void box_handed_operands(Frame& frame, const Step* step) {
    for (const Source* operand : {&step->a, &step->b}) {
        if (operand->from == From::variable) frame.at<Slot>(operand->offset).box_if_handed();
    }
}

}  // namespace

Step* fall_back(Frame& frame, Step* step) {
    box_handed_operands(frame, step);
    frame.next = step->region;
    execute_instruction(frame);
    return nullptr;
}

Step* run_plain(Frame& frame, Step* step) {
    box_handed_operands(frame, step);
    frame.next = step->region;
    execute_instruction(frame);
    return executor.frame == &frame && frame.next == step->region + 1 ? step + 1 : nullptr;
}

}  // namespace kiv
