#include "ombrixlib/YShellFile.h"

#include <string>

#include "platform/shell.h"

// Links are kept in the platform's shell-link file form, which its shell-link object reads and
// writes as well.
bool YShellFile::CreateShortCutFile(const WCHAR* shortcutPath, const WCHAR* targetPath, const WCHAR* description,
                                    const WCHAR* arguments, const WCHAR* workingFolder, const WCHAR* iconPath,
                                    int iconIndex, int showCommand) {
  if (!shortcutPath) return false;
  tw::ShellLinkData link;
  link.target = targetPath ? targetPath : u"";
  link.description = description ? description : u"";
  link.arguments = arguments ? arguments : u"";
  link.workingDirectory = workingFolder ? workingFolder : u"";
  link.iconLocation = iconPath ? iconPath : u"";
  link.iconIndex = iconIndex;
  link.showCommand = showCommand;
  return SUCCEEDED(tw::WriteShellLink(shortcutPath, link));
}

YString YShellFile::GetShortcutTarget(const WCHAR* shortcutPath) {
  tw::ShellLinkData link;
  if (!shortcutPath || FAILED(tw::ReadShellLink(shortcutPath, link))) return YString();
  // The shell hands out at most 2083 characters and a terminator.
  if (link.target.size() > 2083) link.target.resize(2083);
  return YString(link.target.c_str());
}
