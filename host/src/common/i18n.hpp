#pragma once
// Marks a text for translation where it is written (a table of labels); it is
// looked up in the user's language where it is shown, with _() in the shell.
// The same definition as GLib's, so the two headers can meet.
#ifndef N_
#define N_(String) (String)
#endif
