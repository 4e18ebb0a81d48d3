<div class="option-footer">
	<a class="update" href="option://meta/footer-update">{{FOOTER_UPDATE_TEXT:h}}</a>
	<a class="button ok" href="option://meta/footer-ok">{{FOOTER_OK_TEXT:h}}</a>
	<a class="button cancel" href="option://meta/footer-cancel">{{FOOTER_CANCEL_TEXT:h}}</a>
	<a class="button apply" href="option://meta/footer-apply">{{FOOTER_APPLY_TEXT:h}}</a>
</div>
