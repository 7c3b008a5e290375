"""The form itself: help window, languages, keyboard, couplings and
screen densities."""

import os

from gui_support import (App, CONTROL_IDS, HELP, VERSION, WINDOW_TITLE_EN,
                         WINDOW_TITLE_KO, check, read_settings, wait_for)


def check_help_window(session, app, scale, screenshot):
    main = app.main_window()
    session.click_client(main, (round(HELP[0] * scale), round(HELP[1] * scale)))
    help_window = app.find_window("Help")
    width, height = help_window["client"][2:]
    check(width >= round(460 * scale) and height >= round(270 * scale),
          f"help client size {width}x{height}")
    left, top = help_window["client"][0], help_window["client"][1]
    boxes = [c for c in help_window["children"] if c["class"] == "Edit"]
    check(len(boxes) == 1 and boxes[0]["text"].startswith(
        f"Vistrane GUI v{VERSION}\r\n\r\n- This app is a frontend wrapper"),
          f"help text {[b['text'] for b in boxes]}")
    # Every line whole, the last one too ("... [Open HTML] becomes enabled.").
    check(boxes[0]["shows_all"] == 1, "the help text is cut or scrolled")
    margin = round(12 * scale)
    check(boxes[0]["rect"][:2] == [left + margin, top + margin],
          f"help text box at {boxes[0]['rect']}")
    ok = [c for c in help_window["children"] if c["class"] == "Button"]
    check(len(ok) == 1 and ok[0]["text"] == "OK" and
          abs(ok[0]["rect"][0] - (left + width - round(92 * scale))) <= 1 and
          abs(ok[0]["rect"][1] - (top + height - round(38 * scale))) <= 1,
          f"help OK button {ok}")
    check(not app.main_window()["enabled"],
          "the main window takes input while the help is open")
    session.screenshot(help_window, screenshot)
    session.click_control(ok[0])
    wait_for("the help to close", lambda: not any(
        w["text"] == "Help" for w in session.windows()), timeout=10)
    check(app.main_window()["enabled"], "the main window stays disabled")


def test_help_window(session, folder):
    app = App(session, folder)
    app.start()
    check_help_window(session, app, 1, "gui-help-en.png")
    app.close()


def test_korean(session, folder):
    photos = os.path.join(session.prefix, "drive_c", "Photos", "Holiday 2024")
    os.makedirs(photos, exist_ok=True)
    app = App(session, folder)
    app.main_title = WINDOW_TITLE_KO
    app.write_settings({"source_dir": "C:\\Photos\\Holiday 2024",
                        "lang": "auto"})
    app.start(locale="ko_KR.UTF-8")
    window = app.main_window()
    texts = {name: app.control(window, name)["text"]
             for name in ("SourceLabel", "TitleLabel", "LanguageLabel",
                          "TitleField", "GenerateButton", "SourceField")}
    check(texts == {"SourceLabel": "소스 디렉토리", "TitleLabel": "페이지 제목",
                    "LanguageLabel": "언어 (Lang.)",
                    "TitleField": "이미지 갤러리", "GenerateButton": "생성",
                    "SourceField": "C:\\Photos\\Holiday 2024"},
          f"Korean form {texts}")
    check_label_fits(session, app, "Korean at 96 dpi")
    session.screenshot(window, "gui-form-ko.png")
    session.click_client(window, HELP)
    text = app.message_box("도움말")
    check(text.startswith(f"Vistrane GUI v{VERSION}\r\n\r\n- 이 프로그램은"),
          f"Korean help {text!r}")
    app.close()
    check(read_settings(app.settings)["lang"] == "auto", "lang not kept")


# Room the check box's label keeps before the control's edge, in pixels.
LABEL_ROOM = 3


def check_label_fits(session, app, what):
    margin = session.ink_right_margin(
        app.control(app.main_window(), "ThumbnailsCheck"))
    check(margin >= LABEL_ROOM,
          f"{what}: the check box's label is cut off ({margin} px left)")


def test_english_screenshot(session, folder):
    """The form as the README shows it, on a plain folder name, drawn with
    a Latin font as on an English Windows."""
    photos = os.path.join(session.prefix, "drive_c", "Photos", "Holiday 2024")
    os.makedirs(photos, exist_ok=True)
    session.install_font_settings(form_font="Tahoma")
    try:
        app = App(session, folder)
        app.write_settings({"source_dir": "C:\\Photos\\Holiday 2024",
                            "lang": "en", "page_title": "Holiday 2024",
                            "window_x": "40", "window_y": "30"})
        app.start()
        window = app.main_window()
        check(window["rect"][:2] == [40, 30],
              f"the saved position is not used: {window['rect']}")
        check(window["ex_style"] & 0x80,
              "no tool-window style (WS_EX_TOOLWINDOW)")
        check(window["client"][2:] == [500, 278],
              f"client size {window['client'][2:]}")
        check_label_fits(session, app, "English, Latin font")
        session.screenshot(window, "gui-form-en-docs.png")
        app.close()
    finally:
        session.install_font_settings()


def test_keyboard_and_couplings(session, folder):
    """Tab order, change events of fields and lists, and the rules that tie
    controls together, all through real key presses."""
    app = App(session, folder)
    app.write_settings({"lang": "en"})
    app.start()
    window = app.main_window()
    x, y, width, height = window["rect"]
    check(x == (1280 - width) // 2 and y == (800 - height) // 2,
          f"without a saved position the window is not centred: {window['rect']}")
    # The keyboard starts where typing goes, not in the read-only field.
    wait_for("the keyboard in the output field", lambda: app.main_window()[
        "focus"] == CONTROL_IDS["OutputField"], timeout=5)
    # The source folder is shown, not typed.
    source = app.control(window, "SourceField")["text"]
    session.click_control(app.control(window, "SourceField"))
    session.xdotool("type", "--delay", "30", "typed")
    session.click_control(app.control(window, "OutputField"))
    check(app.control(app.main_window(), "SourceField")["text"] == source,
          "the read-only source field took typing")

    def form_has(expected, title=WINDOW_TITLE_EN):
        def probe():
            main = app.find_window(title)
            texts = {name: app.control(main, name)["text"] for name in expected}
            return texts == expected
        wait_for(f"the form to show {expected}", probe, timeout=10)

    # Tab selects the next field's text, so typing replaces it.
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "gif")
    form_has({"ExtensionsField": "gif"})
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "250")
    form_has({"ThumbField": "250", "ThumbPresetList": "100"})
    session.xdotool("key", "Tab", "Down")  # preset list: 100 -> 200
    form_has({"ThumbField": "200", "ThumbPresetList": "200"})
    session.xdotool("key", "Tab", "Tab", "Tab", "Tab", "Down")  # theme: dark
    form_has({"ThemeList": "dark", "BgField": "#1E1E1E"})
    session.xdotool("key", "Tab")
    session.xdotool("type", "--delay", "30", "#123456")
    form_has({"BgField": "#123456", "ThemeList": "none"})
    session.xdotool("key", "Tab", "Down", "Down")  # language: auto -> ko -> en
    form_has({"LanguageList": "en", "TitleField": "Image Gallery"})
    session.xdotool("key", "Up")  # ko
    form_has({"LanguageList": "ko", "TitleField": "이미지 갤러리",
              "GenerateButton": "생성"}, title=WINDOW_TITLE_KO)
    app.main_title = WINDOW_TITLE_KO
    check(app.main_window()["focus"] == CONTROL_IDS["LanguageList"],
          "the language list lost the keyboard")
    # The Thumbnails box comes next and takes the space bar.
    session.xdotool("key", "Tab", "space")
    wait_for("Thumbnails checked", lambda: app.control(
        app.main_window(), "ThumbnailsCheck")["checked"] == 1, timeout=10)
    check(app.control(app.main_window(), "ThumbnailsCheck")["text"] ==
          "작은 사본을 폴더에 만들기", "the Thumbnails box does not speak Korean")
    app.close(click_first=False)  # Alt+F4 straight from the check box
    saved = read_settings(app.settings)
    check((saved["extensions"], saved["thumb_size"], saved["thumb_preset"],
           saved["theme"], saved["bg_code"], saved["lang"],
           saved["thumbnails"]) ==
          ("gif", "200", "200", "none", "#123456", "ko", "1"),
          f"saved {saved}")


def set_screen_density(session, dpi):
    session.run_wine([session.wine, "reg", "add", r"HKCU\Control Panel\Desktop",
                      "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                      "/f"])


def test_high_density(session, folder):
    """At 150 % every logical coordinate is scaled: the form keeps its
    layout, only bigger."""
    set_screen_density(session, 144)
    try:
        app = App(session, folder)
        app.start()
        window = app.main_window()
        check(window["client"][2:] == [750, 417],
              f"client size at 144 dpi {window['client'][2:]}")
        left, top = window["client"][0], window["client"][1]
        for name, logical in (("SourceField", (122, 18, 280, 23)),
                              ("TitleField", (122, 134, 366, 23)),
                              ("ThumbnailsCheck", (296, 192, 192, 23)),
                              ("GenerateButton", (410, 231, 78, 26))):
            expected = [left + round(logical[0] * 1.5),
                        top + round(logical[1] * 1.5),
                        round(logical[2] * 1.5), round(logical[3] * 1.5)]
            actual = app.control(window, name)["rect"]
            check(all(abs(a - e) <= 1 for a, e in zip(actual, expected)),
                  f"{name} at {actual}, expected about {expected}")
        check(window["ex_style"] & 0x8, "not topmost at 144 dpi")
        check_label_fits(session, app, "English at 144 dpi")
        session.screenshot(window, "gui-form-en-144dpi.png")
        check_help_window(session, app, 1.5, "gui-help-en-144dpi.png")
        app.close()
        app.main_title = WINDOW_TITLE_KO
        app.write_settings({"lang": "ko"})
        app.start()
        check_label_fits(session, app, "Korean at 144 dpi")
        session.screenshot(app.main_window(), "gui-form-ko-144dpi.png")
        app.close()
    finally:
        set_screen_density(session, 96)
