{{HEADER}}
<div class="option-header">
	<h1>{{HEADER_CLIENT_TEXT:h}}</h1>
	{{>OPTION_SEARCHBOX}}
</div>
<div class="option-client">
{{#CATEGORY_BLOCK}}
	<div class="{{CATEGORY_LINE_CLASS:h}}">
		<h2>{{CATEGORY_BLOCK_TITLE:h}}</h2>
		<div class="category-tiles">
{{#CATEGORY_ITEM}}
			<a class="category-tile {{CATEGORY_ITEM_CLASS:h}}" href="{{CATEGORY_ITEM_LINK:h}}"><img src="{{CATEGORY_ITEM_IMAGE:h}}" width="48" height="48" alt=""><span>{{CATEGORY_ITEM_TITLE:h}}</span></a>
{{/CATEGORY_ITEM}}
		</div>
	</div>
{{/CATEGORY_BLOCK}}
</div>
{{>OPTION_FOOTER}}
{{FOOTER}}
