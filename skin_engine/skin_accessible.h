// What screen readers see of a skin window: an MSAA IAccessible for the
// window and one for every control it shows, native or painted by the
// window (texts, buttons, links, check boxes, edit boxes, progress bars,
// and panels and pictures that carry a label).
//
// The window answers WM_GETOBJECT (OBJID_CLIENT) with the window's object,
// whose children are the controls in layout order (panels without a label
// are not objects of their own: their controls are the window's children);
// each native control answers it with its own object. An object names its
// view by the window handle and the view's serial number and finds it
// again on every call, so a reader holding an object after its window
// closed gets CO_E_OBJNOTCONNECTED, never a dangling view.
//
// Names: the control's text; for a control without a caption its label
// (label="#N", a string-table entry); an edit box or progress bar without a
// label takes the text laid out before it, as dialogs do. A balloon window
// (layout role="tooltip") is named by its texts.
#pragma once

#include <oleacc.h>
#include <windows.h>

namespace zem::skin {

class ViewObject;
class WindowObject;

// The LRESULT for WM_GETOBJECT with |object_id| asked of |view| (the root
// view for the window); 0 lets the system answer (other object IDs, a view
// that is no control).
LRESULT AnswerGetObject(ViewObject* view, WPARAM wparam, LPARAM object_id);

// The accessible events of the engine (NotifyWinEvent): the focus moved to
// a native control, a check box or a progress bar changed, a window opened
// or closed.
void NotifyFocus(ViewObject* view);
void NotifyStateChange(ViewObject* view);
void NotifyValueChange(ViewObject* view);
void NotifyWindowShown(WindowObject* window, HWND hwnd, bool shown);

}  // namespace zem::skin
