// Box2D times the parts of every step for its b2Profile, and every island it solves reads the
// clock seven times; the build we link has no switch to turn that off. With a crowd of
// separate bodies those reads were an eighth of the frame. We never read the profile, so
// these definitions replace the library's timer (its own calls into it go through the
// dynamic linker and find ours first): the profile reads zero and the clock is left alone.

#include <box2d/b2_timer.h>

b2Timer::b2Timer() = default;

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const {
    return 0;
}
