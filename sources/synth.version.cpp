// The online version check, told to the user through the open editor.
#include "sources/synth.h"
#include "ICanvas/ICanvas.h"
#include "sources/http.h"

int Synth::checkVersionAgainstWeb()
{
  // The boxes and the browser request need the editor; without it nobody could be told,
  // so nothing is asked.
  if (!EditorWindowIsOpen()) return versioncheck::kNoReply;
  ideck::icanvas::ICanvas* ui = GetUI();
  versioncheck::UserInterface user;
  user.showMessageBox = [ui](const char* text, const char* caption, int type) {
    return (int)ui->ShowMessageBox(text, caption, (ideck::icanvas::EMsgBoxType)type);
  };
  user.openURL = [ui](const char* url) { ui->OpenURL(url); };
  return versioncheck::run(user);
}
