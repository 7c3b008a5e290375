/*
 * Writes the end of the page, closing body and html, so no other section may follow it. The
 * popup's markup comes before the inline script, which the browser runs as soon as it has parsed
 * it: the elements exist by then. The results list is written empty.
 */
#include "engine/page/page_fragments.h"
#include "engine/page/page_sections.h"

void WriteSearchBlock(PageStream& out) {
  PutLine(out,
          "<button class='search-btn' title='Search' "
          "aria-label='Search'>&#128269;</button>");
  PutLine(out,
          "<div class='search-popup' id='search-popup' role='dialog' "
          "aria-modal='true' aria-label='Search'>");
  PutLine(out,
          "<button class='search-close' id='search-close' "
          "aria-label='Close'>&times;</button>");
  PutLine(out, "<div class='search-container'>");
  PutLine(out, "<div class='search-input-wrap'>");
  PutLine(out,
          "<span class='search-input-icon' aria-hidden='true'>&#128269;"
          "</span>");
  PutLine(out,
          "<input type='text' class='search-input' id='search-input' "
          "aria-label='Search files'>");
  PutLine(out, "</div>");
  PutLine(out,
          "<ul class='search-results' id='search-results' role='listbox' "
          "aria-label='Search results'></ul>");
  PutLine(out, "</div>");
  PutLine(out, "</div>");
  PutLine(out, "<script>");
  PutFragmentLines(out, EMBEDDED_TEXT(page_search));
  PutLine(out, "</script>");
  // PutText adds no line end, so the label, the version and the closing tag share one line.
  PutText(out, "<div class='app-version'>Created by Vistrane v");
  PutText(out, kVersionText);
  PutLine(out, "</div>");
  PutLine(out, "</body></html>");
}
