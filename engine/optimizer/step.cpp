#include "engine/optimizer/step.h"

namespace kiv {

Step* fall_back(Frame& frame, Step* step) {
    frame.next = step->region;
    execute_instruction(frame);
    return nullptr;
}

Step* run_plain(Frame& frame, Step* step) {
    frame.next = step->region;
    execute_instruction(frame);
    return executor.frame == &frame && frame.next == step->region + 1 ? step + 1 : nullptr;
}

}  // namespace kiv
