/*
 * Declares the settings tool window. Its controls are public so the owner and tests can reach
 * them, and OnClose is called from closeEvent after the window has closed.
 */
#pragma once
// Player settings of a TV preview ("Einstellungen"): edits section "MPlayer" of the settings file and
// restarts a running player with the new settings.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMPlayer;
class TNumEdit;
class TQtLang;

class TTVSetForm : public QWidget {
public:
    TTVSetForm(TMPlayer* player, const std::string& settingsFile, QWidget* parent = nullptr);
    ~TTVSetForm() override;
    void LoadFromPlayer();
    void StoreToPlayer();
    void SetModified(bool value);
    bool Modified() const { return m_modified; }
    void Apply();
    std::function<void(QWidget*)> OnClose;

    QComboBox *cbAudioOut, *cbAudioDev, *cbPostProc, *cbAspect, *cbDeinterlace;
    QLabel* lblAudioDev;
    QCheckBox *chkReIndex, *chkPriority, *chkIdle;
    TNumEdit *edtCache, *edtAutoSync;
    QLineEdit* edtParams;
    QPushButton *btnOK, *btnApply, *btnCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void AudioOutChanged();
    void ControlOnChange(QComboBox* box);
    TMPlayer* m_player;
    std::string m_settingsFile;
    // Unapplied changes exist; mirrored in the enabled state of the Apply button.
    bool m_modified = false;
    // True while LoadFromPlayer fills the controls, so their change signals are not taken as user
    // edits.
    bool m_loading = false;
    std::unique_ptr<TQtLang> m_lang;
};
