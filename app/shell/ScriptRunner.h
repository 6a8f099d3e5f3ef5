#pragma once
// Drives the running application from a small script, as a user would, and
// saves pictures of the key window: what `make run` uses to show the
// application working. One step runs per pass of the main run loop; waits
// and expectations let the loop run meanwhile. Main thread only.
//
// The script: one command per line; blank lines and lines starting with "#"
// are skipped; "${NAME}" and "${NAME:-default}" are replaced by the
// environment variable (or the default) before a line is read.
//
//   wait <seconds>                 let the application run for that long
//   tap <target>                   tap a view: "#<tag>" (the first visible
//                                  view with that tag), "@<x>,<y>" (window
//                                  points), or the text a visible button,
//                                  label or field shows
//   hold <target> <seconds>        press a control named as for "tap" (Touch
//                                  Down), let the application run that
//                                  long, then lift inside (Touch Up Inside)
//   long-press <target> <seconds>  hold a finger on the middle of a view
//                                  named as for "tap" (its gesture
//                                  recognisers see it) while the
//                                  application runs that long, then lift it
//   type <field> <text>            replace a text field's or text view's
//                                  text by typing <text> (the rest of the
//                                  line); <field> is "#<tag>", "@<x>,<y>"
//                                  (the input under that window point),
//                                  "focus" (the input being edited) or a
//                                  field's placeholder
//   press-alert <index>            press button <index> of the alert on top
//                                  (waits up to 10 s for one)
//   press-sheet <index>            press button <index> of the action sheet
//                                  on top (waits up to 10 s for one)
//   return <field>                 press the return (search) key of a text
//                                  field, named as for "type"
//   swipe-delete <text>            swipe the visible table row showing
//                                  <text> and press its delete button
//   scroll-end                     scroll the first visible table to its
//                                  last row
//   scroll-top                     scroll it to its first row
//   reveal <target>                scroll the table (or other scroll view,
//                                  such as a path bar) holding a view named
//                                  as for "tap" until all of it shows; waits
//                                  for the view as expect-screen does
//   scroll-to <text>               drag the first visible table up a
//                                  screenful at a time, as a finger would,
//                                  until a row shows <text>, then scroll
//                                  that row to the table's top (fails at
//                                  the table's end)
//   swipe <target>                 swipe left to right across a view named
//                                  as for "tap"
//   swipe-window <fingers> <way>   swipe with 1 to 5 fingers side by side
//                                  across the middle of the window, <way>
//                                  "left", "right", "up" or "down" (the
//                                  console opens with "swipe-window 3 left",
//                                  then "swipe-window 2 right")
//   calendar-event <days> <HH:mm> <HH:mm> <title>[ | <place>[ | <notes>]]
//                                  add an event to the phone's calendar, as
//                                  its own calendar would: <days> days from
//                                  today (negative: before), start and end
//                                  times of that day
//   pick-date <days> <HH:mm>       spin the first visible date picker to
//                                  that time, <days> days from today, as a
//                                  finger would (it sends value-changed)
//   push <ClassName> [argument]    make a screen registered under that name
//                                  (ui::ScreenRegistry; with an argument, its
//                                  script factory) and push it on the
//                                  visible navigation controller
//   expect-screen <name> [secs]    wait (10 s by default) until the visible
//                                  screen's class name or title is <name>
//   present <ClassName>            create a registered screen, make it the
//                                  root of a new navigation controller and
//                                  present that from the visible screen
//   dismiss                        close the screen presented on top
//   shot <name>                    save the key window as <screens>/<name>.png
//   pay <status>                   complete the payment the payment client
//                                  was last asked for with that status
//                                  (9000 paid) through the development
//                                  server's payment simulator
//                                  ($CORVELA_PAYMENT_SIMULATOR_URL), and
//                                  open the return URL in the application
//
// A step that cannot be done counts as a failure, is reported on standard
// error, and the script goes on with the next step. Several scripts play in
// the order given, as one.

#include <memory>
#include <string>
#include <vector>

class ScriptRunner {
public:
    ScriptRunner(std::string scriptPath, std::string screensDir);
    ScriptRunner(std::vector<std::string> scriptPaths, std::string screensDir);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Reads the scripts and schedules the first step on the main run loop;
    // false (and nothing scheduled) when a script cannot be read or has a
    // line it does not understand.
    bool start();
    bool isFinished() const;
    int failures() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
