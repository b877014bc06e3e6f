// The callbacks of the reseller page and its confirmation.
#include "ResellerCB.h"

#include <Xm/Xm.h>

#include "ChangeDestinationcr.h"
#include "ExitSetupCB.h"
#include "Resellercr.h"
#include "TRinstUserInfo.h"
#include "uiut.h"

extern "C" {

void TR_instResellerMapCB(Widget, XtPointer, XtPointer)
{
    // Unlike the name page's map, this does not call ShowAsWizardBox. The three fields match the
    // three values read, in the order Name, Phone, Email.
    trinst::FillFields({txResellerName, txResellerPhone, txResellerEmail},
                       trinst::ReadUserInfo(trinst::kResellerInfoFile, 3));
}

void TR_instResellerOKCB(Widget w, XtPointer, XtPointer)
{
    // There is no check before confirming. The label addresses and the field texts follow the same
    // order, so each entry lands in its own label.
    trinst::Confirm(w, CreatembResellerConfirm,
                    {&laResellerConfirmName, &laResellerConfirmPhone, &laResellerConfirmEmail},
                    trinst::FieldTexts({txResellerName, txResellerPhone, txResellerEmail}));
}

void TR_instResellerExitCB(Widget w, XtPointer, XtPointer)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files", "");
}

void TR_instResellerConfirmMapCB(Widget w, XtPointer, XtPointer)
{
    trinst::ShowAsWizardBox(w);
}

void TR_instResellerConfirmOKCB(Widget w, XtPointer, XtPointer)
{
    // The page's own fields are read again for writing, and CreatembChangeDestination builds the
    // page that follows.
    trinst::ConfirmAndGoOn(w, trinst::kResellerInfoFile,
                           {txResellerName, txResellerPhone, txResellerEmail},
                           CreatembChangeDestination, false);
}

void TR_instResellerConfirmChangeCB(Widget w, XtPointer, XtPointer)
{
    // Only the confirmation goes. The page's fields keep what was typed because nothing has reset
    // them.
    trinst::DropConfirmation(w);
}

}  // extern "C"
