; The installer's own texts in English and Russian (the rest comes from the Modern UI language
; files). UTF-8; included by quorvane.nsi after the languages are loaded.

LangString SecProgramName ${LANG_ENGLISH} "Quorvane"
LangString SecProgramName ${LANG_RUSSIAN} "Quorvane"
LangString SecProgramDescription ${LANG_ENGLISH} "The screen saver and its main program, installed into the Windows system folder."
LangString SecProgramDescription ${LANG_RUSSIAN} "Заставка и её основная программа устанавливаются в системную папку Windows."

LangString SecSaverName ${LANG_ENGLISH} "Make Quorvane the current screen saver"
LangString SecSaverName ${LANG_RUSSIAN} "Сделать Quorvane текущей заставкой"
LangString SecSaverDescription ${LANG_ENGLISH} "Chooses Quorvane in the Screen Saver settings of the user signed in to Windows."
LangString SecSaverDescription ${LANG_RUSSIAN} "Выбирает Quorvane в параметрах заставки пользователя, который вошёл в Windows."

; When the user signed in to Windows cannot be found (screen_user.nsh): the install log's line,
; the finish page's text in its place, and the uninstall log's line.
LangString SaverNotChosenDetail ${LANG_ENGLISH} "The user signed in to Windows was not found: no screen saver was changed."
LangString SaverNotChosenDetail ${LANG_RUSSIAN} "Пользователь, который вошёл в Windows, не найден: заставка не изменена."
LangString FinishSaverNotChosen ${LANG_ENGLISH} "$(^NameDA) has been installed on your computer, but Setup could not make it your screen saver.$\r$\n$\r$\nTo choose it, open Settings > Personalization > Lock screen > Screen saver settings, pick Quorvane in the list and press OK.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishSaverNotChosen ${LANG_RUSSIAN} "Установка $(^NameDA) выполнена, но программе установки не удалось сделать Quorvane вашей заставкой.$\r$\n$\r$\nЧтобы выбрать её, откройте Параметры > Персонализация > Экран блокировки > Параметры заставки, выберите Quorvane в списке и нажмите ОК.$\r$\n$\r$\nНажмите кнопку $\"Готово$\" для выхода из программы установки."
LangString UnScreenUserNotFound ${LANG_ENGLISH} "The user signed in to Windows was not found: their screen saver and Quorvane settings are left as they are."
LangString UnScreenUserNotFound ${LANG_RUSSIAN} "Пользователь, который вошёл в Windows, не найден: его заставка и настройки Quorvane остаются без изменений."

LangString Need64Bit ${LANG_ENGLISH} "Quorvane needs a 64-bit version of Windows."
LangString Need64Bit ${LANG_RUSSIAN} "Для Quorvane нужна 64-разрядная версия Windows."
LangString NeedAdmin ${LANG_ENGLISH} "Installing Quorvane needs administrator rights."
LangString NeedAdmin ${LANG_RUSSIAN} "Для установки Quorvane нужны права администратора."

LangString UnOptionsTitle ${LANG_ENGLISH} "Uninstall options"
LangString UnOptionsTitle ${LANG_RUSSIAN} "Параметры удаления"
LangString UnOptionsSubtitle ${LANG_ENGLISH} "Choose what to remove besides the program."
LangString UnOptionsSubtitle ${LANG_RUSSIAN} "Выберите, что удалить помимо программы."
LangString UnOptionsText ${LANG_ENGLISH} "Quorvane will be removed from this computer. Your Quorvane settings (music, volume, antialiasing, mouse) are kept for a later install unless you tick the box below."
LangString UnOptionsText ${LANG_RUSSIAN} "Quorvane будет удалена с этого компьютера. Ваши настройки Quorvane (музыка, громкость, сглаживание, мышь) сохранятся для будущей установки, если не отметить пункт ниже."
LangString UnRemoveSettings ${LANG_ENGLISH} "Also remove my Quorvane settings"
LangString UnRemoveSettings ${LANG_RUSSIAN} "Также удалить мои настройки Quorvane"
