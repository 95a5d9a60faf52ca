#pragma once

namespace pelmorand {

class Clock;

// The deadlines every timed step uses, on the program's clock: seconds since local midnight of
// the day the program started. It does not wrap at midnight, so deadlines keep working across
// midnight and over weeks of uptime. While it lies below 2^17 s (the first day and a half) it is
// held to single precision, 1/128 s apart at 80000 s; beyond that it keeps its full precision,
// so the 50 ms tick is always resolved.
double clock_now(Clock& clock);

// True when the clock has passed the deadline: both rounded as the clock is, the clock strictly
// greater. A deadline equal to the clock after rounding has not passed.
bool deadline_passed(Clock& clock, double deadline);

// The rounding both sides get before they are compared.
double clock_precision(double seconds);

}  // namespace pelmorand
