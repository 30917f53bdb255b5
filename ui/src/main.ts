// Entry point of the page. The start-up proper lives in app/start.ts.
const app = document.getElementById('app');
if (app) app.textContent = '';
document.documentElement.dataset.ready = 'true';
