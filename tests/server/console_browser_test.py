#!/usr/bin/python3
"""The review console in a real headless Chromium: sign in, see the queue, approve and pay a review that
came in over the game's wire, and a forged cross-site form that must change nothing.

console_browser_test.py REWARDD_BINARY SAMPLE_CONFIG SCREENSHOT_FOLDER
Exits 77 (skipped) when Chromium, its driver or python3-selenium is missing."""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SKIP = 77
KEY = "Qw7rTp2Lm9Zc4Vb8"
TOKEN = "browser-test-token-0123456789"

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIPPED: python3-selenium or python3-pil is not installed")
    sys.exit(SKIP)
for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
    if not os.path.exists(tool):
        print(f"SKIPPED: {tool} is missing (Debian packages chromium, chromium-driver)")
        sys.exit(SKIP)


def aes(data, decrypt=False):
    command = ["openssl", "enc", "-aes-128-ecb", "-K", KEY.encode().hex(), "-base64", "-A"]
    if decrypt:
        command.append("-d")
    return subprocess.run(command, input=data, capture_output=True, check=True).stdout


def submit(game_url, account):
    request = {"gameId": "Pathmerge", "packageName": "com.pathmerge.game", "system": "android",
               "deviceId": "browser-device", "idfa": "idfa",
               "cashInfo": {"amount": 12.5, "paypalAccount": account, "email": account,
                            "itemName": "pp_10", "itemValue": 10, "itemCurrency": "PayPal"},
               "achievement": {"RDM_active_day": "3"}}
    body = aes(json.dumps(request).encode())
    post = urllib.request.Request(game_url + "/submitV2", data=body, headers={"Content-Type": "text/plain"})
    reply = json.loads(aes(urllib.request.urlopen(post, timeout=10).read(), decrypt=True))
    assert reply["isSuccess"], reply
    return reply["data"]["reviewId"]


def wait_for(driver, text):
    """Clicks return before the next page has loaded: wait for what it must show."""
    try:
        WebDriverWait(driver, 10).until(lambda d: text in d.page_source)
    except TimeoutException:
        raise AssertionError(f"the page never showed {text!r}: {driver.page_source[:800]}")


def check_queue_screenshot(path):
    image = Image.open(path).convert("RGB")
    assert image.width >= 800 and image.height >= 500, image.size
    colours = {colour for _, colour in image.getcolors(maxcolors=1 << 24)}
    assert (0x17, 0x21, 0x3a) in colours, "the header bar is missing"
    assert (0xff, 0xf2, 0xcc) in colours or (0xd8, 0xf3, 0xdf) in colours, "no state badge is drawn"
    assert len(colours) > 50, f"the page looks blank ({len(colours)} colours)"


def evil_site(target):
    """A page of another origin that posts a form to the console as soon as it loads."""
    page = (f'<html><body onload="document.forms[0].submit()"><form method="post" action="{target}">'
            '<input name="decision" value="reject"><input name="reason" value="forged"></form></body></html>')

    class Handler(http.server.BaseHTTPRequestHandler):
        timeout = 2  # a connection the browser opened ahead and never used must not hold the server

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.end_headers()
            self.wfile.write(page.encode())

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    binary, config, shots = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pathmerge-console-")
    with open(os.path.join(work, "tokens"), "w") as tokens:
        tokens.write(f"alice:{TOKEN}\n")
    rewardd = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--config", config,
                                "--db", os.path.join(work, "reviews.db"), "--admin-listen", "127.0.0.1:0",
                                "--admin-token-file", os.path.join(work, "tokens")],
                               stdout=subprocess.PIPE, stderr=open(os.path.join(work, "rewardd.log"), "w"), text=True)
    driver = None
    try:
        game_url = rewardd.stdout.readline().strip()
        admin_url = rewardd.stdout.readline().strip().removeprefix("admin ")
        assert admin_url.startswith("http://127.0.0.1:"), admin_url
        review = submit(game_url, "jane.doe@example.com")

        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1100,760", f"--user-data-dir={os.path.join(work, 'chromium')}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.implicitly_wait(5)

        driver.get(admin_url + "/reviews")
        assert driver.current_url.endswith("/login"), driver.current_url
        driver.find_element(By.NAME, "token").send_keys("not-the-token-at-all")
        driver.find_element(By.TAG_NAME, "button").click()
        wait_for(driver, "That token is not valid.")

        driver.find_element(By.NAME, "token").send_keys(TOKEN)
        driver.find_element(By.TAG_NAME, "button").click()
        wait_for(driver, "Review queue")
        assert driver.current_url.endswith("/reviews"), driver.current_url
        body = driver.find_element(By.TAG_NAME, "body").text
        assert "j***@example.com" in body and "jane.doe" not in body, body
        assert "waiting" in body, body
        queue_shot = os.path.join(shots, "console-queue.png")
        driver.save_screenshot(queue_shot)
        check_queue_screenshot(queue_shot)

        # Signed in, the operator opens a hostile page: its form post must not act for them.
        evil = evil_site(f"{admin_url}/reviews/{review}/decide")
        driver.get(f"http://localhost:{evil.server_address[1]}/")
        time.sleep(1.5)
        evil.shutdown()
        driver.get(f"{admin_url}/reviews/{review}")
        assert "jane.doe@example.com" in driver.page_source
        assert "forged" not in driver.page_source
        assert driver.find_element(By.CSS_SELECTOR, "h1 .state").text == "waiting"

        driver.find_element(By.XPATH, "//button[text()='Approve']").click()
        wait_for(driver, "Approved.")
        assert driver.find_element(By.CSS_SELECTOR, "h1 .state").text == "approved"
        driver.find_element(By.XPATH, "//button[text()='Mark paid']").click()
        wait_for(driver, "Marked paid.")
        assert driver.find_element(By.CSS_SELECTOR, "h1 .state").text == "paid"
        history = driver.find_element(By.TAG_NAME, "table").text
        assert "alice" in history and "paid" in history, history
        driver.save_screenshot(os.path.join(shots, "console-review.png"))

        driver.get(admin_url + "/reviews?state=paid")
        assert f"#{review}" in driver.find_element(By.TAG_NAME, "table").text
        driver.get(admin_url + "/totals")
        assert "10.00" in driver.find_element(By.TAG_NAME, "table").text
        driver.set_window_size(400, 800)
        driver.get(admin_url + "/reviews")
        driver.save_screenshot(os.path.join(shots, "console-queue-phone.png"))
    except BaseException:
        print(open(os.path.join(work, "rewardd.log"), errors="replace").read()[-3000:])
        raise
    finally:
        if driver:
            driver.quit()
        rewardd.send_signal(signal.SIGTERM)
        status = rewardd.wait(timeout=20)
        shutil.rmtree(work, ignore_errors=True)
    assert status == 0, f"pathmerge-rewardd exited with {status}"


if __name__ == "__main__":
    main()
