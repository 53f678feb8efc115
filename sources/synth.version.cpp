// The online version check, told to the user through the open editor.
#include "ICanvas/ICanvasEditorDelegate.h"
#include "sources/http.h"
#include "sources/synth.h"

int Synth::checkVersionAgainstWeb()
{
  // The boxes and the browser request need the editor; without it nobody could be told,
  // so nothing is asked.
  ideck::icanvas::ICanvasBridge* bridge = ideck::icanvas::GetCanvasBridge();
  if (!EditorWindowIsOpen() || !bridge) return versioncheck::kNoReply;
  ideck::icanvas::ICanvas* ui = GetUI();
  versioncheck::UserInterface user;
  user.showMessageBox = [bridge, ui](const char* text, const char* caption, int type) {
    return bridge->ShowMessageBox(ui, text, caption, type);
  };
  user.openURL = [bridge, ui](const char* url) { bridge->OpenURL(ui, url); };
  return versioncheck::run(user);
}
