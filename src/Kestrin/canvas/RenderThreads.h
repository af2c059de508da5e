#pragma once

namespace kestrin {

// Called by a worker thread before it renders: lowers that thread's scheduling weight (once per
// thread), so on a machine busy with other work the main thread, and the helper threads Qt's
// painting waits for, run before page renders, which take what is left. On an idle machine
// renders run as fast as before.
void giveWayToTheInterface();

} // namespace kestrin
