/*
 * Shows the shell's folder dialog, starts it at the given folder through a callback, and turns the
 * chosen item into a UTF-8 path ending in a backslash. Cancelling and an item without a path both
 * give an empty string.
 */
#include "frontend/win32/folder_picker.h"

#include <shlobj.h>

#include <vector>

#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace {

int CALLBACK SelectInitialFolder(HWND dialog, UINT message, LPARAM,
                                 LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    // TRUE says that data is a path string; FALSE would make the dialog read it as an item list.
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

std::wstring PathOf(PCIDLIST_ABSOLUTE item) {
  // Room for long paths; the short buffer of SHGetPathFromIDListW would
  // refuse folders deeper than MAX_PATH.
  std::vector<wchar_t> buffer(32768, L'\0');
  if (!SHGetPathFromIDListEx(item, buffer.data(),
                             static_cast<DWORD>(buffer.size()),
                             GPFIDL_DEFAULT)) {
    return std::wstring();
  }
  return std::wstring(buffer.data());
}

}  // namespace

std::string PickFolderWithShell(HWND owner, const std::string& title,
                                const std::string& initial_folder) {
  const std::wstring wide_title = Widen(title);
  const std::wstring initial = Widen(initial_folder);
  BROWSEINFOW browse = {};
  browse.hwndOwner = owner;
  browse.lpszTitle = wide_title.c_str();
  // The new dialog style needs COM initialised on the calling thread beforehand.
  browse.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_RETURNONLYFSDIRS;
  browse.lpfn = SelectInitialFolder;
  // The dialog gets a bare pointer into initial, which stays valid because SHBrowseForFolderW
  // returns before that string is destroyed.
  browse.lParam =
      initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
  AutoCoTaskMem<PIDLIST_ABSOLUTE> item(SHBrowseForFolderW(&browse));
  if (!item) return std::string();
  std::wstring path = PathOf(item.Get());
  if (path.empty()) return std::string();
  // A drive root such as "C:\" already ends in one.
  if (path.back() != L'\\') path += L'\\';
  return Narrow(path);
}
