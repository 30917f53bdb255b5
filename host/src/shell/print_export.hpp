#pragma once
// Printing the page through the system's print dialog, and writing it as a
// PDF file. Both go through WebKit's print operation, so the page is laid
// out with its print rules (the page gets `beforeprint`/`afterprint` and
// prepares itself before it asks).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

// Answers null once the dialog is on its way; does not wait for it.
void print_page(GtkWindow* parent, WebKitWebView* view, bridge::Reply reply);

// Renders the page, paginated, to a PDF file at `path`. The file appears
// only when it is complete: it is written next to the target under a
// temporary name and renamed into place.
void export_page_pdf(WebKitWebView* view, const std::string& path, bridge::Reply reply);

}  // namespace tolvane::shell
