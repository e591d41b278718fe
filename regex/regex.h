// The POSIX regular-expression engine.
#pragma once
